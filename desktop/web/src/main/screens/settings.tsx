// The settings dialog over the app.
import { SettingsDialog, type SettingsDialogProps } from "../../settings/settings-dialog";

export type { SettingsDialogProps };

export default SettingsDialog;
