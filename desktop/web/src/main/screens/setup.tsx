// First-run set-up (name, microphone, course system, ready). The set-up screens replace this module's default
// export; finishing calls `identity.refresh()`, which then finds the name and moves on to the app.
import type { MainScreenProps } from "../screen-props";
import { Placeholder, PlaceholderButton } from "./placeholder";

export type SetupScreenProps = MainScreenProps;

export default function SetupScreen({ identity }: SetupScreenProps) {
  return (
    <Placeholder title="Set up Tarvik">
      <PlaceholderButton onClick={() => void identity.refresh()}>Check again</PlaceholderButton>
    </Placeholder>
  );
}
