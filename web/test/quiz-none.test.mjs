// The whole quiz with no "know" answer: the report for 0, back to the menu.
import { none } from './scenarios.mjs';
import { scenario } from './walk.mjs';

scenario('the quiz, none known', none);
