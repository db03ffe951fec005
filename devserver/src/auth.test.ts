import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import { DEV_AUTH_KEY, type Mail } from "./auth.ts";
import { startDevServer } from "./test-server.ts";

describe("the sign-in stand-in", () => {
  let dev: Awaited<ReturnType<typeof startDevServer>>;
  before(async () => {
    dev = await startDevServer();
  });
  after(() => dev.close());

  const call = (path: string, body?: unknown, headers: Record<string, string> = {}) =>
    fetch(dev.base + "/auth/v1" + path, {
      method: body === undefined ? "GET" : "POST",
      headers: { apikey: DEV_AUTH_KEY, "content-type": "application/json", ...headers },
      ...(body === undefined ? {} : { body: JSON.stringify(body) }),
    });
  const verifier = "a-verifier-of-forty-three-characters-long-x";
  const challenge = createHash("sha256").update(verifier).digest("base64url");
  const lastMail = async () => ((await (await fetch(dev.base + "/dev/outbox")).json()) as Mail[]).at(-1)!;

  it("offers its settings only with the publishable key", async () => {
    assert.equal((await call("/settings")).status, 200);
    assert.equal((await call("/settings", undefined, { apikey: "wrong" })).status, 401);
  });

  it("signs in by the mailed code once, and the tokens it gives open the REST service", async () => {
    const otp = await call("/otp?redirect_to=" + encodeURIComponent("tarvik://auth/callback"), { email: "Ada@Example.org", create_user: true, code_challenge: challenge, code_challenge_method: "s256" });
    assert.equal(otp.status, 200);
    const mail = await lastMail();
    assert.equal(mail.to, "ada@example.org");
    assert.match(mail.link, /^tarvik:\/\/auth\/callback\?code=/);
    assert.equal((await call("/verify", { type: "email", email: "ada@example.org", token: "000000x" })).status, 403);
    const signedIn = await call("/verify", { type: "email", email: "ada@example.org", token: mail.code });
    const tokens = (await signedIn.json()) as { access_token: string; refresh_token: string; expires_in: number; user: { email: string } };
    assert.equal(tokens.user.email, "ada@example.org");
    assert.equal((await call("/verify", { type: "email", email: "ada@example.org", token: mail.code })).status, 403);
    const home = await fetch(dev.base + "/v1/home", { headers: { authorization: `Bearer ${tokens.access_token}` } });
    assert.equal(home.status, 200);
  });

  it("exchanges the link's code for tokens only with the matching verifier", async () => {
    await call("/otp", { email: "grace@example.org", create_user: true, code_challenge: challenge, code_challenge_method: "s256" });
    const auth_code = new URL((await lastMail()).link).searchParams.get("code");
    assert.equal((await call("/token?grant_type=pkce", { auth_code, code_verifier: "another-verifier" })).status, 403);
    assert.equal((await call("/token?grant_type=pkce", { auth_code, code_verifier: verifier })).status, 200);
  });

  it("rotates refresh tokens and ends the session on sign-out", async () => {
    await call("/otp", { email: "alan@example.org", create_user: true, code_challenge: challenge, code_challenge_method: "s256" });
    const first = (await (await call("/verify", { type: "email", email: "alan@example.org", token: (await lastMail()).code })).json()) as { access_token: string; refresh_token: string };
    const refreshed = await call("/token?grant_type=refresh_token", { refresh_token: first.refresh_token });
    const second = (await refreshed.json()) as { access_token: string; refresh_token: string };
    assert.equal((await call("/token?grant_type=refresh_token", { refresh_token: first.refresh_token })).status, 400);
    assert.equal((await call("/logout?scope=local", {}, { authorization: `Bearer ${second.access_token}` })).status, 204);
    assert.equal((await call("/token?grant_type=refresh_token", { refresh_token: second.refresh_token })).status, 400);
    const home = await fetch(dev.base + "/v1/home", { headers: { authorization: `Bearer ${second.access_token}` } });
    assert.equal(home.status, 401);
  });

  it("sends the browser back to the callback with a code", async () => {
    const answer = await fetch(dev.base + `/auth/v1/authorize?provider=google&redirect_to=${encodeURIComponent("tarvik://auth/callback")}&code_challenge=${challenge}&code_challenge_method=s256`, { redirect: "manual" });
    assert.equal(answer.status, 302);
    assert.match(answer.headers.get("location") ?? "", /^tarvik:\/\/auth\/callback\?code=/);
  });
});

describe("cross-origin requests", () => {
  let dev: Awaited<ReturnType<typeof startDevServer>>;
  before(async () => {
    dev = await startDevServer();
  });
  after(() => dev.close());

  for (const [origin, allowed] of [
    ["tarvik://localhost", true],
    ["http://localhost:5173", true],
    ["https://elsewhere.example", false],
  ] as const) {
    it(`${allowed ? "allows" : "refuses"} ${origin}`, async () => {
      const preflight = await fetch(dev.base + "/v1/classes", {
        method: "OPTIONS",
        headers: { origin, "access-control-request-method": "GET", "access-control-request-headers": "authorization" },
      });
      assert.equal(preflight.status, allowed ? 204 : 403);
      assert.equal(preflight.headers.get("access-control-allow-origin"), allowed ? origin : null);
    });
  }
});

describe("a data file", () => {
  it("keeps changes across restarts", async () => {
    const dir = mkdtempSync(join(tmpdir(), "devserver-"));
    const file = join(dir, "data.json");
    const headers = { authorization: "Bearer dev:x", "content-type": "application/json" };
    try {
      const first = await startDevServer({ dataFile: file });
      await fetch(first.base + "/v1/classes", { method: "POST", headers, body: JSON.stringify({ name: "Kept", venue: "room" }) });
      await first.close();
      const second = await startDevServer({ dataFile: file });
      const { classes } = (await (await fetch(second.base + "/v1/classes", { headers })).json()) as { classes: { name: string }[] };
      await second.close();
      assert.ok(classes.some((record) => record.name === "Kept"));
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });
});
