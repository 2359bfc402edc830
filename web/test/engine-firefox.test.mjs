// The engines' table (engines/table.mjs) in firefox.
import { runTable } from './engines/run.mjs';

runTable('firefox');
