// The course-system import page reached from "Add a class". The import screen replaces this module's default
// export; it takes the tarvik://canvas/done and tarvik://canvas/skip links itself while it is on screen.
import type { MainScreenProps } from "../screen-props";
import { Placeholder, PlaceholderButton } from "./placeholder";

export interface ImportScreenProps extends MainScreenProps {
  onBack(): void;
  // After classes came in: the home model reloads its class list.
  onImported(): void;
}

export default function ImportScreen({ onBack }: ImportScreenProps) {
  return (
    <Placeholder title="Import from Canvas or Blackboard">
      <PlaceholderButton onClick={onBack}>Back</PlaceholderButton>
    </Placeholder>
  );
}
