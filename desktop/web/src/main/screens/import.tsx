// The course-system import page reached from "Add a class"; it takes the tarvik://canvas/done and
// tarvik://canvas/skip links itself while it is on screen.
import type { MainScreenProps } from "../screen-props";
import { ImportPage } from "../../import/import-page";

export interface ImportScreenProps extends MainScreenProps {
  onBack(): void;
  // After classes came in: the home model reloads its class list.
  onImported(): void;
}

export default ImportPage;
