import { describe, expect, it, vi } from "vitest";
import { AuthClient, CALLBACK_URL, REFRESH_TOKEN_KEY, SignInRefused } from "./auth-client";
import { challengeFor, pkcePair } from "./pkce";

const RFC_7636_VERIFIER_BYTES = [
  116, 24, 223, 180, 151, 153, 224, 37, 79, 250, 96, 125, 216, 173, 187, 186, 22, 212, 37, 77, 105, 214, 191, 240, 91, 88, 5, 88, 83, 132, 141, 121,
];

describe("PKCE", () => {
  it("matches the example of RFC 7636 appendix B", async () => {
    const pair = await pkcePair((bytes) => (bytes.set(RFC_7636_VERIFIER_BYTES), bytes));
    expect(pair).toEqual({ verifier: "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk", challenge: "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM" });
  });

  it("makes a 43-character verifier", async () => {
    const pair = await pkcePair();
    expect(pair.verifier).toMatch(/^[A-Za-z0-9_-]{43}$/);
    expect(pair.challenge).toBe(await challengeFor(pair.verifier));
  });
});

interface Call {
  path: string;
  body: Record<string, unknown>;
  authorization: string | null;
}

// The sign-in service as a scripted fetch: each path answers what `answer` says; every call is logged.
function harness() {
  const calls: Call[] = [];
  const stored = new Map<string, string>();
  const linkListeners = new Set<(url: string) => void>();
  const opened: string[] = [];
  let issued = 0;
  let now = 1_000_000;
  const answers: Record<string, () => Promise<Response> | Response> = {};
  const tokens = () => {
    issued++;
    return Response.json({ access_token: `access-${issued}`, refresh_token: `refresh-${issued}`, expires_in: 3600, user: { id: "u1", email: "ada@example.org" } });
  };
  const fetchFake = vi.fn(async (input: string | URL | Request, init?: RequestInit) => {
    const url = new URL(String(input));
    const path = url.pathname.replace("/auth/v1", "") + url.search;
    const headers = (init?.headers ?? {}) as Record<string, string>;
    calls.push({ path, body: init?.body ? JSON.parse(String(init.body)) : {}, authorization: headers.authorization ?? null });
    const route = Object.keys(answers).find((prefix) => path.startsWith(prefix));
    if (route) return answers[route]!();
    if (path.startsWith("/token") || path === "/verify") return tokens();
    return new Response(null, { status: 204 });
  });
  const client = new AuthClient({
    url: "https://auth.example.org/",
    apiKey: "key",
    secureStore: {
      get: async (key) => stored.get(key) ?? null,
      set: async (key, value) => void stored.set(key, value),
      delete: async (key) => void stored.delete(key),
    },
    deepLinks: {
      onOpen: (callback) => {
        linkListeners.add(callback);
        return () => linkListeners.delete(callback);
      },
    },
    links: { open: async (url) => void opened.push(url) },
    fetch: fetchFake as typeof fetch,
    clock: { now: () => now },
  });
  return {
    client,
    calls,
    stored,
    opened,
    answers,
    openLink: (url: string) => [...linkListeners].forEach((listener) => listener(url)),
    listeners: () => linkListeners.size,
    advance: (ms: number) => (now += ms),
    callsTo: (prefix: string) => calls.filter((call) => call.path.startsWith(prefix)),
  };
}

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("tokens", () => {
  it("two requests with an expired token make one refresh", async () => {
    const h = harness();
    h.stored.set(REFRESH_TOKEN_KEY, "refresh-0");
    const [a, b] = await Promise.all([h.client.token(), h.client.token()]);
    expect(a).toBe("access-1");
    expect(b).toBe("access-1");
    expect(h.callsTo("/token?grant_type=refresh_token")).toHaveLength(1);
    expect(h.stored.get(REFRESH_TOKEN_KEY)).toBe("refresh-1");
    // Within the margin of its expiry the token is renewed again.
    h.advance(3600_000 - 59_000);
    expect(await h.client.token()).toBe("access-2");
  });

  it("a sign-out during a refresh throws its answer away, revokes it and leaves the keychain empty", async () => {
    const h = harness();
    h.stored.set(REFRESH_TOKEN_KEY, "refresh-0");
    let release!: () => void;
    const gate = new Promise<void>((resolve) => (release = resolve));
    h.answers["/token"] = async () => {
      await gate;
      return Response.json({ access_token: "late-access", refresh_token: "late-refresh", expires_in: 3600, user: { id: "u1", email: null } });
    };
    const token = h.client.token();
    await flush();
    await h.client.signOut();
    release();
    await expect(token).rejects.toThrow("signed out");
    expect(h.stored.size).toBe(0);
    expect(h.callsTo("/logout").map((call) => call.authorization)).toEqual(["Bearer late-access"]);
  });

  it("without a stored token there is no token, and a signed-out request fails as signed out", async () => {
    const h = harness();
    await expect(h.client.token()).rejects.toBeInstanceOf(SignInRefused);
    expect(h.calls).toEqual([]);
  });
});

describe("restore", () => {
  it.each([
    ["a refused refresh deletes the stored token", 400, null, false],
    ["an unreachable service keeps it", 503, "/token?grant_type=refresh_token answered 503", true],
    ["a rate limit keeps it", 429, "/token?grant_type=refresh_token answered 429", true],
  ] as const)("%s", async (_, status, failure, kept) => {
    const h = harness();
    h.stored.set(REFRESH_TOKEN_KEY, "refresh-0");
    h.answers["/token"] = () => Response.json({ error: "x" }, { status });
    if (failure) await expect(h.client.restore()).rejects.toThrow(failure);
    else expect(await h.client.restore()).toBeNull();
    expect(h.stored.has(REFRESH_TOKEN_KEY)).toBe(kept);
  });

  it("a network failure passes on unchanged", async () => {
    const h = harness();
    h.stored.set(REFRESH_TOKEN_KEY, "refresh-0");
    h.answers["/token"] = () => Promise.reject(new TypeError("Failed to fetch"));
    await expect(h.client.restore()).rejects.toBeInstanceOf(TypeError);
    expect(h.stored.has(REFRESH_TOKEN_KEY)).toBe(true);
  });
});

describe("sign-in through the browser and by e-mail", () => {
  it("Google: opens the authorize page with the challenge, then exchanges the code from the callback link", async () => {
    const h = harness();
    const signingIn = h.client.signInWithGoogle();
    await vi.waitFor(() => expect(h.opened).toHaveLength(1));
    const authorize = new URL(h.opened[0]!);
    expect(authorize.pathname).toBe("/auth/v1/authorize");
    expect(Object.fromEntries(authorize.searchParams)).toMatchObject({ provider: "google", redirect_to: CALLBACK_URL, code_challenge_method: "s256" });
    h.openLink("tarvik://auth/other?code=ignored");
    h.openLink(`${CALLBACK_URL}?code=abc`);
    expect(await signingIn).toEqual({ userId: "u1", email: "ada@example.org" });
    const exchange = h.callsTo("/token?grant_type=pkce")[0]!;
    expect(exchange.body.auth_code).toBe("abc");
    expect(await challengeFor(String(exchange.body.code_verifier))).toBe(authorize.searchParams.get("code_challenge"));
    expect(h.stored.get(REFRESH_TOKEN_KEY)).toBe("refresh-1");
    expect(h.listeners()).toBe(0);
  });

  it("a callback with an error description fails the sign-in with that text", async () => {
    const h = harness();
    const signingIn = h.client.signInWithGoogle();
    await vi.waitFor(() => expect(h.opened).toHaveLength(1));
    h.openLink(`${CALLBACK_URL}?error=access_denied&error_description=The+student+said+no`);
    await expect(signingIn).rejects.toThrow("The student said no");
  });

  it("e-mail: tells when the code was sent; a typed code signs in, and the wait is cancelled", async () => {
    const h = harness();
    const sent = vi.fn();
    const byLink = h.client.signInWithEmail("ada@example.org", sent);
    await vi.waitFor(() => expect(sent).toHaveBeenCalledOnce());
    const otp = h.callsTo("/otp")[0]!;
    expect(otp.path).toBe(`/otp?redirect_to=${encodeURIComponent(CALLBACK_URL)}`);
    expect(otp.body).toMatchObject({ email: "ada@example.org", create_user: true, code_challenge_method: "s256" });
    expect(await h.client.verifyEmailCode("ada@example.org", "123456")).toMatchObject({ userId: "u1" });
    h.client.cancel();
    await expect(byLink).rejects.toThrow("cancelled");
    h.openLink(`${CALLBACK_URL}?code=late`);
    expect(h.callsTo("/token?grant_type=pkce")).toEqual([]);
  });

  it("a refused e-mail request fails the sign-in and leaves no wait behind", async () => {
    const h = harness();
    h.answers["/otp"] = () => Response.json({ error: "invalid_email" }, { status: 400 });
    const sent = vi.fn();
    await expect(h.client.signInWithEmail("nobody", sent)).rejects.toBeInstanceOf(SignInRefused);
    expect(sent).not.toHaveBeenCalled();
    expect(h.listeners()).toBe(0);
  });
});
