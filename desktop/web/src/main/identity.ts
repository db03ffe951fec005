import { createStore } from "zustand/vanilla";
import type { ApiClient } from "@tarvik/api/client";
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
}

export interface Consent {
  version: string;
  age_at_least: number;
}

// The terms version the sign-in screen's box agrees to, until the service names its current one.
export const TERMS_VERSION = "2026-10-12";
export const SIGN_IN_CONSENT: Consent = { version: TERMS_VERSION, age_at_least: 13 };

type IdentityApi = Pick<ApiClient, "getName" | "getTerms" | "agreeToTerms">;

// Who the student is, and which of the main window's stages they are in.
export class IdentityModel {
  readonly store = createStore<IdentityState>(() => ({ phase: "loading", name: null, email: null, accountKey: 0, offline: false }));
  private sessionKnown: boolean;
  // Results of an older resolution are dropped.
  private generation = 0;
  private termsVersion = TERMS_VERSION;

  constructor(
    private readonly auth: SignInClient,
    private readonly api: IdentityApi,
    private readonly forgetUsage: () => void = () => undefined,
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
      this.store.setState({ email: session.email });
    }
    const [name, terms] = await Promise.allSettled([this.api.getName(), this.api.getTerms()]);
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
    this.store.setState({ email: session.email });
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
    this.store.setState((state) => ({ phase: "signin", name: null, email: null, offline: false, accountKey: state.accountKey + 1 }));
    await signedOut;
  };

  accountDeleted = async (): Promise<void> => {
    this.forgetUsage();
    await this.signOut();
  };

  // While offline, a window focus or the network's return runs the resolution again.
  retryWhenBack(win: Pick<Window, "addEventListener" | "removeEventListener">): () => void {
    const retry = () => {
      if (this.state.offline) void this.refresh();
    };
    win.addEventListener("focus", retry);
    win.addEventListener("online", retry);
    return () => {
      win.removeEventListener("focus", retry);
      win.removeEventListener("online", retry);
    };
  }
}
