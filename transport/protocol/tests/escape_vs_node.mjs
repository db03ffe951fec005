// Compares how our client messages write texts with JavaScript's JSON.stringify, over random texts.
// Usage: node escape_vs_node.mjs PATH_TO_escape_corpus [COUNT] [SEED]
import { execFileSync } from 'node:child_process';

const [corpus, count = '20000', seed = String(Date.now())] = process.argv.slice(2);
const lines = execFileSync(corpus, [count, seed], { maxBuffer: 1 << 30 }).toString().trimEnd().split('\n');
let mismatches = 0;
for (const line of lines) {
  const [textHex, oursHex] = line.split(' ');
  const text = Buffer.from(textHex, 'hex').toString('utf8');
  const expected = JSON.stringify({ type: 'pin_professor', segment_id: text });
  const ours = Buffer.from(oursHex, 'hex').toString('utf8');
  if (ours !== expected) {
    if (++mismatches <= 5) {
      console.error(`mismatch for text ${JSON.stringify(text)}:\n  ours     ${ours}\n  expected ${expected}`);
    }
  }
}
console.log(`${lines.length} texts (seed ${seed}), ${mismatches} mismatches`);
process.exit(mismatches === 0 && lines.length === Number(count) ? 0 : 1);
