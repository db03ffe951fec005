import { ImportModel } from "../import/import-model";
import type { ApiClient } from "@tarvik/api/client";
import type { IdentityModel, IdentityState } from "../auth/identity";
import type { Platform } from "../platform/bridge";
import type { Screen } from "../shared/logic/navigation";
import type { UsageTaps } from "../usage/usage-taps";
import { settingChange } from "../usage/setting-changes";
import { AccountDataModel } from "./account-data-model";
import { ConnectedAppsModel } from "./connected-apps-model";
import { GeneralModel } from "./general-model";
import { NameModel } from "./name-model";

// The settings dialog's models. The general model lives as long as the window; the others belong to one account
// and are made afresh when the account changes. The dialog mounts and unmounts; the models stay.

export interface SettingsModels {
  general: GeneralModel;
  name: NameModel;
  apps: ConnectedAppsModel;
  account: AccountDataModel;
  school: ImportModel;
}

// What the settings' models take of the app.
export interface SettingsInputs {
  platform: Platform;
  api: ApiClient;
  identity: IdentityModel;
  who: IdentityState;
  usage: UsageTaps;
  // The address AI apps connect to.
  mcpUrl: string;
  // The screen shown, reloaded after a change the app shows elsewhere.
  screen: Screen;
  onScreen(screen: Screen): void;
}

// What the models call back into, from the latest render of the dialog.
interface Reach {
  props: SettingsInputs;
  closeDialog: () => void;
}

const generalModels = new WeakMap<Platform, GeneralModel>();
const accountModels = new WeakMap<IdentityModel, { accountKey: number; reach: Reach; models: Omit<SettingsModels, "general"> }>();

// The identity is read again and, outside a review, the current screen reloads (the home page's classes).
function refreshApp({ props }: Reach) {
  if (props.screen === "review") void props.identity.refresh();
  else props.onScreen(props.screen);
}

// `closeDialog` comes from the dialog; other users of the models leave it as it was.
export function settingsModels(props: SettingsInputs, closeDialog?: () => void): SettingsModels {
  const { platform, api, identity, who } = props;
  let general = generalModels.get(platform);
  if (!general) {
    general = new GeneralModel(platform, (field, value) => {
      const change = settingChange(field, value);
      if (change) props.usage.changed(change.setting, change.value);
    });
    generalModels.set(platform, general);
  }
  let entry = accountModels.get(identity);
  if (!entry || entry.accountKey !== who.accountKey) {
    const reach: Reach = { props, closeDialog: closeDialog ?? (() => undefined) };
    const openLink = (url: string) => platform.links.open(url);
    entry = {
      accountKey: who.accountKey,
      reach,
      models: {
        name: new NameModel({ api, onSaved: () => refreshApp(reach), onSensitivity: (value) => reach.props.usage.changed("cue_cards", value) }),
        apps: new ConnectedAppsModel({ api, serverUrl: props.mcpUrl, writeClipboard: (text) => platform.clipboard.writeText(text), openLink }),
        account: new AccountDataModel({
          api,
          openLink,
          onDeleted: () => {
            reach.props.usage.forget();
            reach.closeDialog();
            void reach.props.identity.accountDeleted();
          },
        }),
        school: new ImportModel({ api, openLink, deepLinks: platform.deepLinks, onImported: () => refreshApp(reach) }),
      },
    };
    accountModels.set(identity, entry);
  }
  entry.reach.props = props;
  if (closeDialog) entry.reach.closeDialog = closeDialog;
  return { general, ...entry.models };
}
