// The whole quiz with fourteen "know" answers and rejected keys at a first
// question, at a wait and at a later question; the report, the essay from
// its prompt, the closing screen.
import { fourteen } from './scenarios.mjs';
import { scenario } from './walk.mjs';

scenario('the quiz, fourteen known, with rejected keys', fourteen);
