import { createHash, randomInt } from "node:crypto";
import { HttpFailure } from "./http.ts";
import { ok, noContent, refuse, type Reply, type Route, type RouteContext } from "./routes.ts";
import { newToken, newUuid } from "./store.ts";

// The sign-in service stand-in under /auth/v1: one-time codes by "e-mail" (kept in an outbox that the developer
// reads at /dev/outbox), PKCE code exchange, refresh-token rotation and sign-out.

export const DEV_AUTH_KEY = "tarvik-dev-publishable-key";
const ACCESS_LIFETIME_S = 3600;
const CODE_LIFETIME_MS = 10 * 60_000;

interface User {
  id: string;
  email: string;
}

interface PendingSignIn {
  user: User;
  code: string;
  auth_code: string;
  code_challenge: string;
  expires_at_ms: number;
}

export interface Mail {
  to: string;
  code: string;
  link: string;
}

const base64url = (bytes: Buffer) => bytes.toString("base64url");
const EMAIL = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

export class AuthService {
  readonly outbox: Mail[] = [];
  private readonly users = new Map<string, User>();
  private readonly pending: PendingSignIn[] = [];
  // refresh token → the user and the access token issued with it
  private readonly refreshTokens = new Map<string, { user: User; access: string }>();
  private readonly accessTokens = new Map<string, { user: User; expires_at_ms: number }>();

  constructor(readonly apiKey: string = DEV_AUTH_KEY) {}

  // The user a REST bearer token stands for: an issued access token, or "dev:<user id>" of the development
  // identity that builds without sign-in settings use.
  userFor(token: string): string | null {
    if (token.startsWith("dev:") && token.length > 4) return token.slice(4);
    const access = this.accessTokens.get(token);
    return access && access.expires_at_ms > Date.now() ? access.user.id : null;
  }

  routes(): Route[] {
    // Every call carries the publishable key, except the authorize page that the student's browser opens.
    const route = (method: Route["method"], pattern: string, handle: (context: RouteContext) => Reply): Route => ({
      method,
      pattern: "/auth/v1" + pattern,
      signedIn: false,
      handle: (context) => {
        if (pattern !== "/authorize" && context.request.headers.apikey !== this.apiKey) refuse(401, "invalid_api_key");
        return handle(context);
      },
    });
    return [
      route("GET", "/settings", () => ok({ external: { google: true, email: true }, disable_signup: false })),
      route("GET", "/authorize", ({ query }) => {
        const redirect = query.get("redirect_to") ?? "";
        const challenge = query.get("code_challenge") ?? "";
        if (query.get("provider") !== "google" || !redirect || !challenge) refuse(400, "invalid_request");
        const pending = this.begin(this.user("google.student@example.org"), challenge);
        return { status: 302, location: `${redirect}?code=${pending.auth_code}` };
      }),
      route("POST", "/otp", ({ query, body }) => {
        const { email, code_challenge } = (body ?? {}) as Record<string, unknown>;
        if (typeof email !== "string" || !EMAIL.test(email.trim())) refuse(400, "invalid_email");
        if (typeof code_challenge !== "string" || code_challenge === "") refuse(400, "invalid_request");
        const pending = this.begin(this.user(email.trim().toLowerCase()), code_challenge);
        const redirect = query.get("redirect_to") ?? "tarvik://auth/callback";
        this.outbox.push({ to: pending.user.email, code: pending.code, link: `${redirect}?code=${pending.auth_code}` });
        console.log(`devserver: sign-in mail to ${pending.user.email} (read it at /dev/outbox)`);
        return ok({});
      }),
      route("POST", "/verify", ({ body }) => {
        const { type, email, token } = (body ?? {}) as Record<string, unknown>;
        const pending = this.pending.find(
          (p) => type === "email" && p.user.email === String(email).trim().toLowerCase() && p.code === token,
        );
        return this.finish(pending, "otp_expired");
      }),
      route("POST", "/token", ({ query, body }) => {
        const fields = (body ?? {}) as Record<string, unknown>;
        if (query.get("grant_type") === "refresh_token") {
          const held = this.refreshTokens.get(String(fields.refresh_token));
          if (!held) refuse(400, "invalid_grant");
          this.refreshTokens.delete(String(fields.refresh_token));
          return ok(this.issue(held.user));
        }
        if (query.get("grant_type") === "pkce") {
          const verifier = String(fields.code_verifier ?? "");
          const challenge = base64url(createHash("sha256").update(verifier, "utf8").digest());
          const pending = this.pending.find((p) => p.auth_code === fields.auth_code && p.code_challenge === challenge);
          return this.finish(pending, "invalid_grant");
        }
        refuse(400, "unsupported_grant_type");
      }),
      route("POST", "/logout", ({ request }) => {
        const token = (request.headers.authorization ?? "").replace(/^Bearer /, "");
        if (!this.accessTokens.delete(token)) refuse(401, "invalid_token");
        for (const [refresh, held] of this.refreshTokens) if (held.access === token) this.refreshTokens.delete(refresh);
        return noContent;
      }),
    ];
  }

  private user(email: string): User {
    let user = this.users.get(email);
    if (!user) {
      user = { id: newUuid(), email };
      this.users.set(email, user);
    }
    return user;
  }

  private begin(user: User, code_challenge: string): PendingSignIn {
    const pending = {
      user,
      code: String(randomInt(0, 1_000_000)).padStart(6, "0"),
      auth_code: newUuid(),
      code_challenge,
      expires_at_ms: Date.now() + CODE_LIFETIME_MS,
    };
    this.pending.push(pending);
    return pending;
  }

  // A code or link is good once.
  private finish(pending: PendingSignIn | undefined, refusal: string): Reply {
    if (!pending || pending.expires_at_ms < Date.now()) throw new HttpFailure(403, refusal);
    this.pending.splice(this.pending.indexOf(pending), 1);
    return ok(this.issue(pending.user));
  }

  private issue(user: User) {
    const access_token = newToken();
    const refresh_token = newToken();
    this.accessTokens.set(access_token, { user, expires_at_ms: Date.now() + ACCESS_LIFETIME_S * 1000 });
    this.refreshTokens.set(refresh_token, { user, access: access_token });
    return { access_token, refresh_token, token_type: "bearer", expires_in: ACCESS_LIFETIME_S, user: { id: user.id, email: user.email } };
  }
}
