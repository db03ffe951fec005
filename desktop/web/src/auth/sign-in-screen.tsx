import type { Session } from "../platform/sign-in";
import type { LegalLinks } from "../main/screen-props";
import type { Consent } from "../main/identity";
import type { SignInClient } from "../platform/sign-in";
import { Cover, primaryButton } from "../main/cover";

export interface SignInScreenProps {
  auth: SignInClient;
  legal: LegalLinks;
  onSignedIn(session: Session, consent: Consent): void;
}

export default function SignInScreen({ auth, onSignedIn }: SignInScreenProps) {
  return (
    <Cover label="Sign in">
      <h1 className="text-3xl font-semibold tracking-tight text-stone-900">Sign in</h1>
      <button type="button" className={primaryButton} onClick={() => void auth.restore().then((session) => session && onSignedIn(session, { version: "2026-10-12", age_at_least: 13 }))}>
        Continue
      </button>
    </Cover>
  );
}
