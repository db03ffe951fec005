import assert from "node:assert/strict";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import { DOWNLOADS_PATH } from "./downloads.ts";
import { startDevServer } from "./test-server.ts";

describe("downloads", () => {
  const folder = mkdtempSync(join(tmpdir(), "devserver-downloads-"));
  let dev: Awaited<ReturnType<typeof startDevServer>>;
  before(async () => {
    writeFileSync(join(folder, "latest.json"), '{"version": "0.1.34"}');
    writeFileSync(join(folder, "tarvik-desktop-0.1.34"), new Uint8Array([0, 1, 2, 255]));
    dev = await startDevServer({ downloads: folder });
  });
  after(async () => {
    await dev.close();
    rmSync(folder, { recursive: true, force: true });
  });

  it("serves the manifest and a package byte for byte", async () => {
    const manifest = await fetch(`${dev.base}${DOWNLOADS_PATH}latest.json`);
    assert.equal(manifest.headers.get("content-type"), "application/json");
    assert.deepEqual(await manifest.json(), { version: "0.1.34" });
    const downloaded = await fetch(`${dev.base}${DOWNLOADS_PATH}tarvik-desktop-0.1.34`);
    assert.deepEqual(new Uint8Array(await downloaded.arrayBuffer()), new Uint8Array([0, 1, 2, 255]));
  });

  it("serves nothing outside its folder", async () => {
    for (const name of ["missing.json", "..%2Fpasswd", "%2E%2E/x", ".hidden"]) {
      assert.equal((await fetch(`${dev.base}${DOWNLOADS_PATH}${name}`)).status, 404, name);
    }
  });
});
