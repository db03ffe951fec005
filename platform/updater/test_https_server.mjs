// A small HTTPS file server for the updater's tests: serves the files of a folder, "/moved" as a redirect to
// "/latest.json", and "/huge" as 512 MiB and one byte of zeros sent chunked, without a length. Prints its port on
// the first line of stdout.
import { createServer } from 'node:https';
import { readFileSync } from 'node:fs';
import { join, normalize } from 'node:path';

const [certFile, keyFile, root] = process.argv.slice(2);
const server = createServer({ cert: readFileSync(certFile), key: readFileSync(keyFile) }, (request, response) => {
  if (request.url === '/moved') {
    response.writeHead(302, { Location: '/latest.json' }).end();
    return;
  }
  if (request.url === '/huge') {
    response.writeHead(200);
    const piece = Buffer.alloc(1 << 20);
    let left = 512 * (1 << 20) + 1;
    const send = () => {
      while (left > 0) {
        const part = piece.subarray(0, Math.min(left, piece.length));
        left -= part.length;
        if (!response.write(part)) {
          response.once('drain', send);
          return;
        }
      }
      response.end();
    };
    response.on('close', () => {
      left = 0;
    });
    send();
    return;
  }
  const path = normalize(join(root, request.url));
  try {
    const body = readFileSync(path);
    response.writeHead(200, { 'Content-Length': body.length }).end(body);
  } catch {
    response.writeHead(404).end();
  }
});
server.listen(0, '127.0.0.1', () => console.log(server.address().port));
