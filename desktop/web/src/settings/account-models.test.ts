import { describe, expect, it, vi } from "vitest";
import { ApiError } from "@tarvik/api/errors";
import type { ConnectedApp, NameRecord } from "@tarvik/api/records";
import type { NameBody } from "@tarvik/api/requests";
import { ACCOUNT_NOTES, AccountDataModel } from "./account-data-model";
import { chooseCalledOn, calledOnShown } from "./called-on";
import { ConnectedAppsModel } from "./connected-apps-model";
import { NameModel, SETTINGS_SAVE_FAILED } from "./name-model";

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("the name in settings", () => {
  function setup(name: NameRecord["name"] = { first: "Ada", nickname: null, last: "Lovelace", variants: ["Ada", "Lovelace"] }) {
    const sent: NameBody[] = [];
    const api = {
      getName: vi.fn(async () => ({ name })),
      putName: vi.fn(async (body: NameBody) => (sent.push(body), { name: body })),
      getPreferences: vi.fn(async () => ({ sensitivity: "name+questions" as const })),
      putPreferences: vi.fn(async (body: { sensitivity: "off" | "name" | "name+questions" }) => body),
    };
    const onSaved = vi.fn();
    const model = new NameModel({ api, onSaved });
    return { api, sent, onSaved, model, state: () => model.store.getState() };
  }

  it("saves once when a field is left, and nothing when nothing changed", async () => {
    const t = setup();
    await t.model.load();
    t.model.editName("nickname", "Addy");
    await t.model.saveName();
    await t.model.saveName();
    expect(t.sent).toEqual([{ first: "Ada", nickname: "Addy", last: "Lovelace", variants: ["Ada", "Addy", "Lovelace", "Addie", "Ady"] }]);
    expect(t.onSaved).toHaveBeenCalledTimes(1);
  });

  it("keeps edits made while loading, and sends nothing before the name is loaded", async () => {
    const t = setup();
    const loading = t.model.load();
    t.model.editName("first", "Augusta");
    await t.model.saveName();
    await loading;
    expect(t.sent).toEqual([]);
    expect(t.state()).toMatchObject({ status: "ready", form: { first: "Augusta" } });
  });

  it("adding and removing spellings save at once; a failed save says so", async () => {
    const t = setup();
    await t.model.load();
    await t.model.addSpelling("Adah");
    expect(t.sent.at(-1)?.variants).toEqual(["Ada", "Lovelace", "Adah"]);
    t.api.putName.mockRejectedValueOnce(new TypeError("offline"));
    await t.model.removeSpelling("lovelace");
    expect(t.state().nameStatus).toBe(SETTINGS_SAVE_FAILED);
  });

  it("a failed load shows the service as unavailable, but keeps a loaded form", async () => {
    const t = setup();
    t.api.getName.mockRejectedValueOnce(new TypeError("offline"));
    await t.model.load();
    expect(t.state().status).toBe("unavailable");
    await t.model.load();
    t.api.getName.mockRejectedValueOnce(new TypeError("offline"));
    await t.model.load();
    expect(t.state().status).toBe("ready");
  });

  it("a refused sensitivity goes back and says so", async () => {
    const t = setup();
    await t.model.load();
    t.api.putPreferences.mockRejectedValueOnce(new TypeError("offline"));
    await t.model.chooseSensitivity("off");
    expect(t.state()).toMatchObject({ sensitivity: "name+questions", sensitivityStatus: SETTINGS_SAVE_FAILED });
  });
});

describe("when you are called on", () => {
  it.each([
    ["off", "name", "notch", [["sensitivity", "off"]]],
    ["off", "off", "freeze", []],
    ["card", "name+questions", "freeze", [["onName", "notch"]]],
    ["card", "name+questions", "notch", []],
    ["freeze", "off", "notch", [["sensitivity", "name"], ["onName", "freeze"]]],
  ] as const)("choosing %s from %s / %s changes %j", (choice, sensitivity, onName, expected) => {
    const changes: [string, string][] = [];
    chooseCalledOn(choice, {
      sensitivity,
      onName,
      chooseSensitivity: (value) => changes.push(["sensitivity", value]),
      chooseOnName: (view) => changes.push(["onName", view]),
    });
    expect(changes).toEqual(expected);
  });

  it("shows off, freeze or card", () => {
    expect([calledOnShown("off", "freeze"), calledOnShown("name", "freeze"), calledOnShown("name+questions", "notch")]).toEqual(["off", "freeze", "card"]);
  });
});

describe("connected apps", () => {
  const app = (client_id: string, name: string, granted_at: string): ConnectedApp => ({ client_id, name, uri: null, logo_uri: null, granted_at });

  function setup() {
    const api = {
      listConnectedApps: vi.fn(async () => ({ apps: [app("a", "Claude", "2026-10-02T00:00:00Z"), app("b", "Notes", "2026-10-01T00:00:00Z")] })),
      removeConnectedApp: vi.fn(async (_id: string) => undefined),
    };
    const copied: string[] = [];
    const opened: string[] = [];
    const model = new ConnectedAppsModel({
      api,
      serverUrl: "https://api.example/mcp",
      writeClipboard: async (text) => void copied.push(text),
      openLink: async (url) => void opened.push(url),
    });
    return { api, model, copied, opened, state: () => model.store.getState() };
  }

  it("a failed removal puts the app back, newest first, with a message; a 404 keeps it removed", async () => {
    const t = setup();
    await t.model.load();
    t.api.removeConnectedApp.mockRejectedValueOnce(new TypeError("offline"));
    await t.model.remove("a");
    expect(t.state().apps.map((entry) => entry.client_id)).toEqual(["a", "b"]);
    expect(t.state().message).toBe("Could not remove Claude. Check the connection and try again.");
    t.api.removeConnectedApp.mockRejectedValueOnce(new ApiError(404, "/connections/b", "not_found"));
    await t.model.remove("b");
    expect(t.state()).toMatchObject({ apps: [expect.objectContaining({ client_id: "a" })], message: null });
  });

  it("a list that arrives while an app is being removed leaves it out", async () => {
    const t = setup();
    await t.model.load();
    let finish!: () => void;
    t.api.removeConnectedApp.mockImplementationOnce(() => new Promise<undefined>((resolve) => (finish = () => resolve(undefined))));
    const removal = t.model.remove("a");
    await t.model.load();
    expect(t.state().apps.map((entry) => entry.client_id)).toEqual(["b"]);
    finish();
    await removal;
  });

  it("copies the address, then opens the app's page; settling clears the copied mark", async () => {
    const t = setup();
    await t.model.add("claude", "https://claude.example/customize/connectors");
    expect(t.copied).toEqual(["https://api.example/mcp"]);
    expect(t.opened).toEqual(["https://claude.example/customize/connectors"]);
    expect(t.state().copied).toBe("claude");
    t.model.settle();
    expect(t.state().copied).toBeNull();
  });

  it("cannot be loaded: unavailable", async () => {
    const t = setup();
    t.api.listConnectedApps.mockRejectedValueOnce(new TypeError("offline"));
    await t.model.load();
    expect(t.state().status).toBe("unavailable");
  });
});

describe("account data", () => {
  function setup(url = "https://api.example/export.json") {
    const api = { exportAccount: vi.fn(async () => ({ url, expires_at: "2026-10-12T09:00:00Z" })), deleteAccount: vi.fn(async () => undefined) };
    const opened: string[] = [];
    const open = vi.fn(async (link: string) => void opened.push(link));
    const onDeleted = vi.fn();
    const model = new AccountDataModel({ api, openLink: open, onDeleted });
    return { api, opened, open, onDeleted, model, state: () => model.store.getState() };
  }

  it.each([
    ["a web address that opens", "https://api.example/export.json", true, ACCOUNT_NOTES.downloading],
    ["an address of another scheme", "file:///etc/passwd", false, ACCOUNT_NOTES.downloadFailed],
  ])("download of %s", async (_case, url, opens, note) => {
    const t = setup(url);
    await t.model.download();
    expect(t.opened.length > 0).toBe(opens);
    expect(t.state()).toMatchObject({ downloading: false, dataNote: note });
  });

  it("a refused opening says the data could not be had", async () => {
    const t = setup();
    t.open.mockRejectedValueOnce(new Error("not allowed"));
    await t.model.download();
    expect(t.state().dataNote).toBe(ACCOUNT_NOTES.downloadFailed);
  });

  it.each([
    [new ApiError(409, "/account", "lecture_live"), ACCOUNT_NOTES.lectureLive],
    [new ApiError(409, "/account", "other"), ACCOUNT_NOTES.deleteFailed],
    [new TypeError("offline"), ACCOUNT_NOTES.deleteFailed],
  ])("a deletion refused with %s says %s", async (failure, note) => {
    const t = setup();
    t.api.deleteAccount.mockRejectedValueOnce(failure);
    await t.model.confirmDelete();
    expect(t.api.deleteAccount).not.toHaveBeenCalled();
    t.model.askDelete();
    await t.model.confirmDelete();
    expect(t.state()).toMatchObject({ deletion: "idle", dataNote: note });
    expect(t.onDeleted).not.toHaveBeenCalled();
  });

  it("a deletion that succeeds resets the store and signs out", async () => {
    const t = setup();
    t.model.askDelete();
    await t.model.confirmDelete();
    await settle();
    expect(t.state()).toEqual({ downloading: false, deletion: "idle", dataNote: null });
    expect(t.onDeleted).toHaveBeenCalledTimes(1);
  });
});
