import { createStore } from "zustand/vanilla";
import type { ApiClient } from "@tarvik/api/client";
import { realClock, type Clock } from "../shared/logic/clock";
import type { Session, SignInClient } from "../platform/sign-in";
import { logFailure } from "../platform/page-log";

export type Phase = "loading" | "signin" | "terms" | "setup" | "ready";

export interface IdentityState {
  phase: Phase;
  // Nickname, else first name; null until known or when the student has none.
  name: string | null;
  email: string | null;
  // Raised at every sign-out; every per-account model is rebuilt when it changes.
  accountKey: number;
  // The last resolution did not reach the service.
  offline: boolean;
  // The service refused the sign-in mid-session and the student is asked to sign in again.
  expired: boolean;
}

export interface Consent {
  version: string;
  age_at_least: number;
}

// The terms version the sign-in screen's box agrees to, until the service names its current one.
export const TERMS_VERSION = "2026-10-12";
export const SIGN_IN_CONSENT: Consent = { version: TERMS_VERSION, age_at_least: 13 };

type IdentityApi = Pick<ApiClient, "getName" | "getTerms" | "agreeToTerms">;

// The terms may come this long after the name; later, the start-up goes on without them, as when their read fails,
// so one slow read never holds the window on its splash.
export const TERMS_GRACE_MS = 2000;

const settled = <T>(promise: Promise<T>): Promise<PromiseSettledResult<T>> =>
  promise.then(
    (value) => ({ status: "fulfilled", value }),
    (reason: unknown) => ({ status: "rejected", reason }),
  );

// Who the student is, and which of the main window's stages they are in.
export class IdentityModel {
  readonly store = createStore<IdentityState>(() => ({ phase: "loading", name: null, email: null, accountKey: 0, offline: false, expired: false }));
  private sessionKnown: boolean;
  // Whose sign-in is current, when the sign-in client said; kept through an expiry to recognise the same student.
  private userId: string | null = null;
  // Results of an older resolution are dropped.
  private generation = 0;
  private termsVersion = TERMS_VERSION;

  constructor(
    private readonly auth: SignInClient,
    private readonly api: IdentityApi,
    private readonly forgetUsage: () => void = () => undefined,
    private readonly clock: Pick<Clock, "schedule"> = realClock,
  ) {
    this.sessionKnown = !auth.required;
  }

  get state(): IdentityState {
    return this.store.getState();
  }

  refresh = async (): Promise<void> => {
    const generation = ++this.generation;
    const current = () => generation === this.generation;
    if (!this.sessionKnown) {
      let session: Session | null;
      try {
        session = await this.auth.restore();
      } catch {
        if (current()) this.store.setState({ phase: "ready", offline: true });
        return;
      }
      if (!current()) return;
      if (!session) {
        this.store.setState({ phase: "signin" });
        return;
      }
      this.sessionKnown = true;
      this.userId = session.userId;
      this.store.setState({ email: session.email });
    }
    const termsRead = settled(this.api.getTerms());
    const name = await settled(this.api.getName());
    let cancelGrace: () => void = () => undefined;
    const late = new Promise<PromiseSettledResult<never>>((resolve) => {
      cancelGrace = this.clock.schedule(TERMS_GRACE_MS, () => resolve({ status: "rejected", reason: "late" }));
    });
    const terms = await Promise.race([termsRead, late]);
    cancelGrace();
    // Terms that come after the grace still name the version the next agreement sends.
    void termsRead.then((late_terms) => {
      if (late_terms.status === "fulfilled" && current()) this.termsVersion = late_terms.value.current;
    });
    if (!current()) return;
    if (name.status === "rejected") {
      this.store.setState({ phase: "ready", offline: true });
      return;
    }
    let termsDue = false;
    if (terms.status === "fulfilled") {
      this.termsVersion = terms.value.current;
      termsDue = terms.value.agreed?.version !== terms.value.current;
    }
    const record = name.value.name;
    const known = record ? (record.nickname ?? record.first) : null;
    const phase = this.state.phase;
    this.store.setState({
      name: known,
      offline: false,
      phase: phase === "ready" ? "ready" : termsDue ? "terms" : known !== null ? "ready" : "setup",
    });
  };

  signedIn = async (session: Session, consent: Consent): Promise<void> => {
    const generation = this.generation;
    this.sessionKnown = true;
    // Signing in again after an expiry keeps the account's screens, unless someone else signed in.
    const sameStudent = this.state.expired && session.userId === this.userId;
    this.userId = session.userId;
    this.store.setState((state) => ({
      email: session.email,
      expired: false,
      accountKey: state.expired && !sameStudent ? state.accountKey + 1 : state.accountKey,
    }));
    // Not recorded, the terms are asked for again at the next start.
    await this.api.agreeToTerms(consent).catch(logFailure("record the agreement to the terms"));
    if (generation === this.generation) await this.refresh();
  };

  agreeToTerms = async (): Promise<void> => {
    try {
      await this.api.agreeToTerms({ version: this.termsVersion, age_at_least: 13 });
    } catch (failure) {
      await this.api.getTerms().then(
        (terms) => (this.termsVersion = terms.current),
        () => undefined,
      );
      throw failure;
    }
    await this.refresh();
  };

  signOut = async (): Promise<void> => {
    this.generation++;
    const signedOut = this.auth.signOut();
    this.sessionKnown = !this.auth.required;
    this.userId = null;
    this.store.setState((state) => ({
      phase: "signin",
      name: null,
      email: null,
      offline: false,
      expired: false,
      accountKey: state.accountKey + 1,
    }));
    await signedOut;
  };

  // The service refused the sign-in (a 401, or the sign-in could not be renewed): the student signs in again. The
  // account's models and screen stay until someone else signs in; nothing happens before a session is known.
  signInExpired = async (): Promise<void> => {
    if (!this.sessionKnown || this.state.phase === "signin") return;
    this.generation++;
    const signedOut = this.auth.signOut();
    this.sessionKnown = false;
    this.store.setState({ phase: "signin", offline: false, expired: true });
    await signedOut;
  };

  accountDeleted = async (): Promise<void> => {
    this.forgetUsage();
    await this.signOut();
  };

  // While offline (or while `unreachable` says the service is), a window focus or the network's return runs the
  // resolution again.
  retryWhenBack(win: Pick<Window, "addEventListener" | "removeEventListener">, unreachable: () => boolean = () => false): () => void {
    const retry = () => {
      if (this.state.offline || (unreachable() && this.state.phase === "ready")) void this.refresh();
    };
    win.addEventListener("focus", retry);
    win.addEventListener("online", retry);
    return () => {
      win.removeEventListener("focus", retry);
      win.removeEventListener("online", retry);
    };
  }
}
