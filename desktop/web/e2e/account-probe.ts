// Test page script: the settings' account tab on its own, as a build with sign-in shows it.
import { createElement } from "react";
import { createRoot } from "react-dom/client";
import { ApiClient } from "@tarvik/api/client";
import { AccountDataModel } from "../src/settings/account-data-model";
import { AccountTab } from "../src/settings/account-tab";
import { NameModel } from "../src/settings/name-model";

export function mountAccountTab(base: string) {
  const api = new ApiClient({ baseUrl: base, getToken: async () => "dev:phase-0-student" });
  const name = new NameModel({ api });
  void name.load();
  const data = new AccountDataModel({ api, openLink: async () => undefined, onDeleted: () => (document.body.dataset.deleted = "yes") });
  const root = document.createElement("div");
  document.body.append(root);
  createRoot(root).render(createElement(AccountTab, { name, data, email: "ada@example.edu", signInUsed: true, live: false, onSignOut: () => undefined }));
}
