// What the bridge's `auth` member offers. The main window's sign-in client fills it; other windows get the
// stand-in below.

export interface Session {
  userId: string;
  email: string | null;
}

export interface SignInClient {
  readonly required: boolean;
  providers(): Promise<{ google: boolean }>;
  restore(): Promise<Session | null>;
  signInWithGoogle(): Promise<Session>;
  signInWithEmail(email: string, sent: () => void): Promise<Session>;
  verifyEmailCode(email: string, code: string): Promise<Session>;
  cancel(): void;
  token(): Promise<string>;
  signOut(): Promise<void>;
}

export const NO_SIGN_IN_HERE = "no sign-in in this window";

export function windowWithoutSignIn(): SignInClient {
  const refuse = () => Promise.reject(new Error(NO_SIGN_IN_HERE));
  return {
    required: false,
    providers: async () => ({ google: false }),
    restore: async () => null,
    signInWithGoogle: refuse,
    signInWithEmail: refuse,
    verifyEmailCode: refuse,
    cancel: () => undefined,
    token: refuse,
    signOut: async () => undefined,
  };
}

// Builds without sign-in settings run as this fixed student.
export const DEVELOPMENT_USER_ID = "phase-0-student";

export function developmentIdentity(): SignInClient {
  const session: Session = { userId: DEVELOPMENT_USER_ID, email: null };
  return {
    required: false,
    providers: async () => ({ google: false }),
    restore: async () => session,
    signInWithGoogle: async () => session,
    signInWithEmail: async () => session,
    verifyEmailCode: async () => session,
    cancel: () => undefined,
    token: async () => `dev:${DEVELOPMENT_USER_ID}`,
    signOut: async () => undefined,
  };
}
