// The whole quiz with every answer "know", a rejected last answer: the
// report for a full score, a rejected key at its prompt.
import { all } from './scenarios.mjs';
import { scenario } from './walk.mjs';

scenario('the quiz, every answer known', all);
