// First-run set-up (name, microphone, course system, ready); finishing calls `identity.refresh()`, which then finds
// the name and moves on to the app.
import type { MainScreenProps } from "../screen-props";
import { SetupScreen } from "../../setup/setup-screen";

export type SetupScreenProps = MainScreenProps;

export default SetupScreen;
