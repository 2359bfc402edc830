// The engines' table (engines/table.mjs) in webkit.
import { runTable } from './engines/run.mjs';

runTable('webkit');
