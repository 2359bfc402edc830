// The engines' table (engines/table.mjs) in chromium.
import { runTable } from './engines/run.mjs';

runTable('chromium');
