import { createReadStream, statSync } from "node:fs";
import { join } from "node:path";
import type { ServerResponse } from "node:http";
import { HttpFailure } from "./http.ts";

// The product's hosted downloads: the update manifest "latest.json" and the packages it names, served from a
// folder under the path the program's updater is configured with.
export const DOWNLOADS_PATH = "/storage/v1/object/public/downloads/";

// Plain file names only: nothing outside the folder is served.
const FILE_NAME = /^[A-Za-z0-9][A-Za-z0-9._-]*$/;

export function sendDownload(folder: string, name: string, response: ServerResponse) {
  if (!FILE_NAME.test(name)) throw new HttpFailure(404, "not_found");
  const path = join(folder, name);
  let size: number;
  try {
    const found = statSync(path);
    if (!found.isFile()) throw new Error("not a file");
    size = found.size;
  } catch {
    throw new HttpFailure(404, "not_found");
  }
  response.writeHead(200, {
    "content-type": name.endsWith(".json") ? "application/json" : "application/octet-stream",
    "content-length": size,
    "cache-control": "no-store",
  });
  createReadStream(path).pipe(response);
}
