// A small HTTPS file server for the updater's tests: serves the files of a folder, and "/moved" as a
// redirect to "/latest.json". Prints its port on the first line of stdout.
import { createServer } from 'node:https';
import { readFileSync } from 'node:fs';
import { join, normalize } from 'node:path';

const [certFile, keyFile, root] = process.argv.slice(2);
const server = createServer({ cert: readFileSync(certFile), key: readFileSync(keyFile) }, (request, response) => {
  if (request.url === '/moved') {
    response.writeHead(302, { Location: '/latest.json' }).end();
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
