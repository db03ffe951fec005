import { z } from "zod";
import type { Clock } from "../shared/logic/clock";
import type { Platform } from "../platform/bridge";
import type { Session, SignInClient } from "../platform/sign-in";
import { pkcePair } from "./pkce";
import { logFailure } from "../platform/page-log";

export const CALLBACK_URL = "tarvik://auth/callback";
export const REFRESH_TOKEN_KEY = "supabase.refresh";
// An access token is renewed when it expires within this margin.
export const REFRESH_MARGIN_MS = 60_000;
const TEMPORARY_STATUSES = new Set([408, 429]);

// The service refused (a 4xx other than 408 and 429): to the callers this means "signed out".
export class SignInRefused extends Error {
  override readonly name = "SignInRefused";
}

export const SIGNED_OUT = "signed out";

const tokenAnswer = z.object({
  access_token: z.string().min(1),
  refresh_token: z.string().min(1),
  expires_in: z.number().nonnegative(),
  user: z.object({ id: z.string().min(1), email: z.string().nullish() }),
});
type TokenAnswer = z.infer<typeof tokenAnswer>;

interface Access {
  token: string;
  expiresAtMs: number;
  session: Session;
}

interface Waiting {
  stop(): void;
  reject(reason: Error): void;
}

export interface AuthClientOptions {
  url: string;
  apiKey: string;
  secureStore: Platform["secureStore"];
  deepLinks: Platform["deepLinks"];
  links: Platform["links"];
  fetch?: typeof fetch;
  clock?: Pick<Clock, "now">;
}

// The main window's sign-in: PKCE through the browser or an e-mailed code, the refresh token in the keychain,
// fresh access tokens for the REST client, sign-out. Every sign-out raises the epoch, and an answer that arrives
// under an older epoch is revoked instead of kept, so a sign-out can never be undone by a late answer.
export class AuthClient implements SignInClient {
  readonly required = true;
  private readonly base: string;
  private access: Access | null = null;
  private refreshing: Promise<Session> | null = null;
  private waiting: Waiting | null = null;
  private epoch = 0;

  constructor(private readonly options: AuthClientOptions) {
    this.base = options.url.replace(/\/+$/, "") + "/auth/v1";
  }

  private get now(): number {
    return this.options.clock?.now() ?? Date.now();
  }

  private fetch(input: string, init: RequestInit): Promise<Response> {
    return (this.options.fetch ?? fetch)(input, init);
  }

  async providers(): Promise<{ google: boolean }> {
    const response = await this.fetch(this.base + "/settings", { headers: { apikey: this.options.apiKey } });
    if (!response.ok) throw new Error(`/settings answered ${response.status}`);
    const answer: unknown = await response.json();
    const external = (answer as { external?: { google?: unknown } } | null)?.external;
    return { google: external?.google === true };
  }

  async restore(): Promise<Session | null> {
    if ((await this.options.secureStore.get(REFRESH_TOKEN_KEY)) === null) return null;
    try {
      return await this.refresh();
    } catch (failure) {
      if (!(failure instanceof SignInRefused)) throw failure;
      await this.options.secureStore.delete(REFRESH_TOKEN_KEY).catch(logFailure("forget the stored sign-in"));
      return null;
    }
  }

  async signInWithGoogle(): Promise<Session> {
    this.cancel();
    const pair = await pkcePair();
    const { code, waiting } = this.waitForCallback();
    const query = new URLSearchParams({ provider: "google", redirect_to: CALLBACK_URL, code_challenge: pair.challenge, code_challenge_method: "s256" });
    try {
      await this.options.links.open(`${this.base}/authorize?${query.toString()}`);
    } catch (failure) {
      this.stopWaiting(waiting);
      throw failure;
    }
    return this.exchange(await code, pair.verifier);
  }

  async signInWithEmail(email: string, sent: () => void): Promise<Session> {
    this.cancel();
    const pair = await pkcePair();
    const { code, waiting } = this.waitForCallback();
    try {
      await this.call(`/otp?redirect_to=${encodeURIComponent(CALLBACK_URL)}`, {
        email,
        create_user: true,
        code_challenge: pair.challenge,
        code_challenge_method: "s256",
      });
    } catch (failure) {
      this.stopWaiting(waiting);
      throw failure;
    }
    sent();
    return this.exchange(await code, pair.verifier);
  }

  async verifyEmailCode(email: string, code: string): Promise<Session> {
    const epoch = this.epoch;
    return this.keep(await this.call("/verify", { type: "email", email, token: code }), epoch);
  }

  cancel(): void {
    if (this.waiting) this.stopWaiting(this.waiting);
  }

  async token(): Promise<string> {
    if (!this.access || this.access.expiresAtMs - REFRESH_MARGIN_MS <= this.now) {
      try {
        await this.refresh();
      } catch (failure) {
        throw failure instanceof SignInRefused ? new SignInRefused(SIGNED_OUT) : failure;
      }
    }
    if (!this.access) throw new SignInRefused(SIGNED_OUT);
    return this.access.token;
  }

  async signOut(): Promise<void> {
    this.epoch++;
    const token = this.access?.token ?? null;
    this.access = null;
    await this.options.secureStore.delete(REFRESH_TOKEN_KEY).catch(logFailure("forget the stored sign-in"));
    if (token !== null) await this.revoke(token);
  }

  // One refresh at a time: every caller that arrives while one runs shares it.
  private refresh(): Promise<Session> {
    this.refreshing ??= (async () => {
      const epoch = this.epoch;
      const stored = await this.options.secureStore.get(REFRESH_TOKEN_KEY);
      if (stored === null) throw new SignInRefused(SIGNED_OUT);
      return this.keep(await this.call("/token?grant_type=refresh_token", { refresh_token: stored }), epoch);
    })().finally(() => (this.refreshing = null));
    return this.refreshing;
  }

  private async exchange(auth_code: string, code_verifier: string): Promise<Session> {
    const epoch = this.epoch;
    return this.keep(await this.call("/token?grant_type=pkce", { auth_code, code_verifier }), epoch);
  }

  private async keep(answer: unknown, epoch: number): Promise<Session> {
    const checked: TokenAnswer = tokenAnswer.parse(answer);
    if (epoch !== this.epoch) {
      await this.revoke(checked.access_token);
      throw new SignInRefused(SIGNED_OUT);
    }
    await this.options.secureStore.set(REFRESH_TOKEN_KEY, checked.refresh_token);
    if (epoch !== this.epoch) {
      await this.options.secureStore.delete(REFRESH_TOKEN_KEY).catch(logFailure("forget the stored sign-in"));
      await this.revoke(checked.access_token);
      throw new SignInRefused(SIGNED_OUT);
    }
    const session: Session = { userId: checked.user.id, email: checked.user.email ?? null };
    this.access = { token: checked.access_token, expiresAtMs: this.now + checked.expires_in * 1000, session };
    return session;
  }

  private revoke(access_token: string): Promise<void> {
    return this.call("/logout?scope=local", {}, access_token).then(
      () => undefined,
      () => undefined,
    );
  }

  private async call(path: string, body: unknown, token?: string): Promise<unknown> {
    const headers: Record<string, string> = { apikey: this.options.apiKey, "content-type": "application/json" };
    if (token !== undefined) headers.authorization = `Bearer ${token}`;
    const response = await this.fetch(this.base + path, { method: "POST", headers, body: JSON.stringify(body) });
    if (response.ok) return response.status === 204 ? null : response.json();
    if (response.status >= 400 && response.status < 500 && !TEMPORARY_STATUSES.has(response.status)) throw new SignInRefused(path);
    throw new Error(`${path} answered ${response.status}`);
  }

  // Waits for the sign-in callback link; the one wait there is.
  private waitForCallback(): { code: Promise<string>; waiting: Waiting } {
    let waiting!: Waiting;
    const code = new Promise<string>((resolve, reject) => {
      const stop = this.options.deepLinks.onOpen((url) => {
        if (!url.startsWith(CALLBACK_URL) || this.waiting !== waiting) return;
        this.waiting = null;
        stop();
        const query = new URLSearchParams(url.includes("?") ? url.slice(url.indexOf("?") + 1).split("#")[0] : "");
        const found = query.get("code");
        if (found) resolve(found);
        else reject(new SignInRefused(query.get("error_description") ?? "sign-in refused"));
      });
      waiting = { stop, reject };
    });
    this.waiting = waiting;
    // A wait that is cancelled before anyone awaits it must not count as an unhandled failure.
    code.catch(() => undefined);
    return { code, waiting };
  }

  private stopWaiting(waiting: Waiting) {
    if (this.waiting !== waiting) return;
    this.waiting = null;
    waiting.stop();
    waiting.reject(new Error("cancelled"));
  }
}
