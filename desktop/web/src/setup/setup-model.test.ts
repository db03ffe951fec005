import { describe, expect, it, vi } from "vitest";
import type { LmsStatus } from "@tarvik/api/records";
import type { NameBody } from "@tarvik/api/requests";
import { SETUP_SAVE_FAILED, SetupModel } from "./setup-model";

function setup() {
  const names: NameBody[] = [];
  const api = {
    putName: vi.fn(async (body: NameBody) => {
      names.push(body);
      return { name: body };
    }),
    getLms: vi.fn(async (): Promise<LmsStatus> => ({ paired: false, lms: null, origin: null, last_sync_at: null, courses: [] })),
    pairLms: vi.fn(),
    importLms: vi.fn(),
    updateLms: vi.fn(),
    disconnectLms: vi.fn(),
  };
  const requestMicrophone = vi.fn<() => Promise<unknown>>(async () => "granted");
  const open = vi.fn(async (_url: string) => undefined);
  const onFinish = vi.fn();
  const model = new SetupModel({
    api,
    platform: {
      os: "macos",
      capture: { requestMicrophone } as never,
      links: { open },
      deepLinks: { onOpen: () => () => undefined },
    },
    onFinish,
    returns: () => () => undefined,
  });
  return { model, api, names, requestMicrophone, open, onFinish, state: () => model.store.getState() };
}

describe("set-up", () => {
  it("saves the name with its spellings, then walks the steps and finishes from the last", async () => {
    const t = setup();
    await t.model.saveName();
    expect(t.api.putName).not.toHaveBeenCalled();
    t.model.editName("first", "Sophie");
    t.model.removeSpelling("SOFIE");
    await t.model.saveName();
    expect(t.names).toEqual([{ first: "Sophie", nickname: null, last: null, variants: ["Sophie", "Sophy"] }]);
    expect(t.state().step).toBe("hearing");
    t.model.back();
    t.model.back();
    expect(t.state()).toMatchObject({ step: "name", form: { first: "Sophie" } });
    for (const step of ["hearing", "canvas", "ready"]) {
      t.model.next();
      expect(t.state().step).toBe(step);
    }
    expect(t.onFinish).not.toHaveBeenCalled();
    t.model.next();
    expect(t.onFinish).toHaveBeenCalledTimes(1);
  });

  it("a failed save keeps the step and the form and says so", async () => {
    const t = setup();
    t.api.putName.mockRejectedValueOnce(new TypeError("offline"));
    t.model.editName("first", "Ada");
    await t.model.saveName();
    expect(t.state()).toMatchObject({ step: "name", saving: false, status: SETUP_SAVE_FAILED, form: { first: "Ada" } });
    t.model.editName("last", "Lovelace");
    expect(t.state().status).toBeNull();
  });

  it.each([
    ["granted", "granted"],
    ["unsupported", "unsupported"],
    ["denied", "denied"],
    ["something else", "denied"],
  ])("the microphone answer %j reads as %s", async (answer, access) => {
    const t = setup();
    t.requestMicrophone.mockResolvedValueOnce(answer);
    await t.model.allowMicrophone();
    expect(t.state().microphone).toBe(access);
  });

  it("asks for the microphone once when pressed twice; a failing ask reads as denied", async () => {
    const t = setup();
    let answer!: (value: unknown) => void;
    t.requestMicrophone.mockImplementationOnce(() => new Promise((resolve) => (answer = resolve)));
    const first = t.model.allowMicrophone();
    void t.model.allowMicrophone();
    answer("granted");
    await first;
    expect(t.requestMicrophone).toHaveBeenCalledTimes(1);
    t.requestMicrophone.mockRejectedValueOnce(new Error("no device"));
    await t.model.allowMicrophone();
    expect(t.state().microphone).toBe("denied");
    t.model.openMicrophoneSettings();
    expect(t.open).toHaveBeenCalledWith("x-apple.systempreferences:com.apple.preference.security?Privacy_Microphone");
  });

  it("classes imported at the course-system step jump to the last step", async () => {
    const t = setup();
    t.model.store.setState({ step: "canvas" });
    t.api.getLms.mockResolvedValue({
      paired: true,
      lms: "canvas",
      origin: null,
      last_sync_at: null,
      courses: [{ lms_id: "c-1", name: "Stats", suggested_name: "Stats", code: null, term: null, teachers: [], schedule: null, current: true, also: [], class_id: null, match_class_id: null, upcoming: 0, items: 0 }],
    });
    t.api.importLms.mockResolvedValue({ classes: [{ id: "k-1" }] });
    t.model.canvas.open(() => t.model.next());
    await t.model.canvas.refresh();
    await t.model.canvas.importPicked();
    expect(t.state()).toMatchObject({ step: "ready", imported: 1 });
  });
});
