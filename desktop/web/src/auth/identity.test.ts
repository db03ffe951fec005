import { describe, expect, it, vi } from "vitest";
import type { NameRecord, TermsStatus } from "@tarvik/api/records";
import { developmentIdentity, type Session, type SignInClient } from "../platform/sign-in";
import { ManualClock } from "../shared/logic/manual-clock";
import { IdentityModel, SIGN_IN_CONSENT, TERMS_GRACE_MS } from "./identity";

const ada: NameRecord = { name: { first: "Ada", nickname: "Addie", last: null, variants: ["Ada"] } };
const agreed = (version: string, current = "2026-10-12"): TermsStatus => ({
  current,
  agreed: { version, accepted_at: "2026-10-12T08:00:00Z", age_at_least: 18 },
});

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((yes, no) => ((resolve = yes), (reject = no)));
  return { promise, resolve, reject };
}

function signInClient(restore: () => Promise<Session | null>): SignInClient {
  return { ...developmentIdentity(), required: true, restore, signOut: vi.fn(async () => undefined) };
}

function service(overrides: Partial<{ getName: () => Promise<NameRecord>; getTerms: () => Promise<TermsStatus> }> = {}) {
  return {
    getName: vi.fn(overrides.getName ?? (async () => ada)),
    getTerms: vi.fn(overrides.getTerms ?? (async () => agreed("2026-10-12"))),
    agreeToTerms: vi.fn(async (body: { version: string; age_at_least: number }) => agreed(body.version)),
  };
}

const session: Session = { userId: "u1", email: "ada@example.org" };

describe("identity phases", () => {
  it.each([
    ["no stored session", async (): Promise<Session | null> => null, service(), "signin", null],
    ["the service has a name", async () => session, service(), "ready", "Addie"],
    ["no name on record", async () => session, service({ getName: async () => ({ name: null }) }), "setup", null],
    ["terms changed", async () => session, service({ getTerms: async () => agreed("2025-01-01") }), "terms", "Addie"],
    ["never agreed", async () => session, service({ getTerms: async () => ({ current: "2026-10-12", agreed: null }) }), "terms", "Addie"],
    ["terms unreadable", async () => session, service({ getTerms: () => Promise.reject(new Error("x")) }), "ready", "Addie"],
  ] as const)("%s", async (_, restore, api, phase, name) => {
    const identity = new IdentityModel(signInClient(restore), api);
    await identity.refresh();
    expect(identity.state).toMatchObject({ phase, name, offline: false });
  });

  it("an unreachable service leaves the student in the app, offline, and a later resolution clears it", async () => {
    const restore = vi.fn<() => Promise<Session | null>>().mockRejectedValueOnce(new TypeError("Failed to fetch")).mockResolvedValue(session);
    const identity = new IdentityModel(signInClient(restore), service());
    await identity.refresh();
    expect(identity.state).toMatchObject({ phase: "ready", offline: true });
    const getName = vi.fn<() => Promise<NameRecord>>().mockRejectedValueOnce(new TypeError("Failed to fetch")).mockResolvedValue(ada);
    const offlineName = new IdentityModel(signInClient(async () => session), service({ getName }));
    await offlineName.refresh();
    expect(offlineName.state).toMatchObject({ phase: "ready", offline: true, email: "ada@example.org" });
    await offlineName.refresh();
    expect(offlineName.state).toMatchObject({ phase: "ready", offline: false, name: "Addie" });
  });

  it("terms that do not come within the grace after the name are not waited for; their version still counts", async () => {
    const clock = new ManualClock();
    const terms = deferred<TermsStatus>();
    const api = service({ getTerms: () => terms.promise });
    const identity = new IdentityModel(signInClient(async () => session), api, undefined, clock);
    const resolution = identity.refresh();
    await vi.waitFor(() => expect(api.getName).toHaveBeenCalled());
    await Promise.resolve();
    clock.advance(TERMS_GRACE_MS - 1);
    expect(identity.state.phase).toBe("loading");
    clock.advance(1);
    await resolution;
    expect(identity.state).toMatchObject({ phase: "ready", name: "Addie" });
    terms.resolve(agreed("2026-10-12", "2027-01-01"));
    await new Promise((resolve) => setTimeout(resolve, 0));
    await identity.agreeToTerms();
    expect(api.agreeToTerms).toHaveBeenLastCalledWith({ version: "2027-01-01", age_at_least: 13 });
  });

  it("a resolution still waiting when the student signs out is dropped", async () => {
    const name = deferred<NameRecord>();
    const identity = new IdentityModel(signInClient(async () => session), service({ getName: () => name.promise }));
    const resolving = identity.refresh();
    await vi.waitFor(() => expect(identity.state.email).toBe("ada@example.org"));
    await identity.signOut();
    name.resolve(ada);
    await resolving;
    expect(identity.state).toMatchObject({ phase: "signin", name: null, email: null, accountKey: 1 });
  });

  it("a student already in the app stays there when the terms change under them", async () => {
    const getTerms = vi.fn<() => Promise<TermsStatus>>().mockResolvedValueOnce(agreed("2026-10-12")).mockResolvedValue(agreed("2026-10-12", "2027-01-01"));
    const identity = new IdentityModel(signInClient(async () => session), service({ getTerms }));
    await identity.refresh();
    await identity.refresh();
    expect(identity.state.phase).toBe("ready");
  });

  it("a sign-in sends the consent, then resolves; agreeing later sends the service's current version", async () => {
    const api = service({ getTerms: async () => agreed("2025-01-01", "2027-01-01") });
    const identity = new IdentityModel(signInClient(async () => null), api);
    await identity.refresh();
    await identity.signedIn(session, SIGN_IN_CONSENT);
    expect(api.agreeToTerms).toHaveBeenCalledWith({ version: "2026-10-12", age_at_least: 13 });
    expect(identity.state.phase).toBe("terms");
    api.getTerms.mockResolvedValue(agreed("2027-01-01", "2027-01-01"));
    await identity.agreeToTerms();
    expect(api.agreeToTerms).toHaveBeenLastCalledWith({ version: "2027-01-01", age_at_least: 13 });
    expect(identity.state.phase).toBe("ready");
  });

  it("a failed agreement is passed on and the phase stays", async () => {
    const api = service({ getTerms: async () => agreed("2025-01-01") });
    api.agreeToTerms.mockRejectedValue(new Error("/account/terms answered 409"));
    const identity = new IdentityModel(signInClient(async () => session), api);
    await identity.refresh();
    await expect(identity.agreeToTerms()).rejects.toThrow("409");
    expect(identity.state.phase).toBe("terms");
  });

  it("without required sign-in the session is known from the start", async () => {
    const restore = vi.fn(async () => session);
    const identity = new IdentityModel({ ...developmentIdentity(), restore }, service());
    await identity.refresh();
    expect(restore).not.toHaveBeenCalled();
    expect(identity.state.phase).toBe("ready");
  });
});

describe("a sign-in the service refused", () => {
  it.each([
    ["the same student signs in again: the account's screens stay", { userId: "u1", email: "ada@example.org" }, 0],
    ["someone else signs in: the account's models are made afresh", { userId: "u2", email: "bo@example.org" }, 1],
  ] as const)("%s", async (_, again, accountKey) => {
    const auth = signInClient(async () => session);
    const identity = new IdentityModel(auth, service());
    await identity.refresh();
    await identity.signInExpired();
    expect(identity.state).toMatchObject({ phase: "signin", expired: true, accountKey: 0 });
    expect(auth.signOut).toHaveBeenCalledTimes(1);
    await identity.signedIn(again, SIGN_IN_CONSENT);
    expect(identity.state).toMatchObject({ phase: "ready", expired: false, accountKey, email: again.email });
  });

  it("changes nothing before a session is known or once the sign-in screen shows, and drops a resolution under way", async () => {
    const auth = signInClient(async () => null);
    const identity = new IdentityModel(auth, service());
    await identity.signInExpired();
    expect(identity.state).toMatchObject({ phase: "loading", expired: false });
    await identity.refresh();
    await identity.signInExpired();
    expect(identity.state).toMatchObject({ phase: "signin", expired: false });

    const name = deferred<NameRecord>();
    const api = service({ getName: () => name.promise });
    const waiting = new IdentityModel(signInClient(async () => session), api);
    const resolution = waiting.refresh();
    await vi.waitFor(() => expect(api.getName).toHaveBeenCalled());
    await waiting.signInExpired();
    name.resolve(ada);
    await resolution;
    expect(waiting.state).toMatchObject({ phase: "signin", expired: true });
    expect(auth.signOut).not.toHaveBeenCalled();
  });
});
