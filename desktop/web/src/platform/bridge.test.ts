import { describe, expect, it, vi } from "vitest";
import { buildPlatform, smokeRecordSeconds } from "./bridge";
import { FakeShell } from "./fake-shell";

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

function open(label = "main", shell = new FakeShell(), host?: Window) {
  return { shell, platform: buildPlatform({ ipc: shell.ipc(label), userAgent: "X11; Linux", ...(host ? { host } : {}) }) };
}

describe("subscriptions", () => {
  it("a capture state listener first hears the state the native side holds, unless a report came before it", async () => {
    const recording = { status: "recording", degraded: false, elapsedMs: 9000, lectureId: "lec-1" };
    for (const [answer, fireFirst, heard] of [
      [recording, false, [recording]],
      [recording, true, [{ status: "idle", degraded: false, elapsedMs: 0 }]],
      [null, false, []],
    ] as const) {
      const shell = new FakeShell();
      const release = shell.hold("capture_state");
      shell.answer("capture_state", answer);
      const { platform } = open("mascot", shell);
      const seen: unknown[] = [];
      platform.capture.onState((payload) => seen.push(payload));
      await vi.waitFor(() => expect(shell.callsOf("capture_state")).toHaveLength(1));
      if (fireFirst) shell.fire("capture://state", { status: "idle" });
      release();
      await settle();
      expect(seen).toEqual(heard);
    }
  });

  it.each([
    ["before the shell confirms", true],
    ["after the shell confirmed", false],
  ])("unsubscribing %s leaves no listener and delivers nothing", async (_case, early) => {
    const { shell, platform } = open("mascot");
    await settle();
    const release = shell.hold("event.listen");
    const hovers: boolean[] = [];
    const stop = platform.mascot.onHover((hovered) => hovers.push(hovered));
    if (early) stop();
    release();
    await settle();
    if (!early) {
      expect(shell.listenerCount("mascot://hover")).toBe(1);
      stop();
    }
    await settle();
    shell.fire("mascot://hover", true);
    expect(shell.listenerCount("mascot://hover")).toBe(0);
    expect(hovers).toEqual([]);
  });

  it("passes payloads of events from any sender and keeps other listeners of the same event", async () => {
    const { shell, platform } = open();
    const first: unknown[] = [];
    const second: unknown[] = [];
    const stopFirst = platform.capture.onState((payload) => first.push(payload));
    platform.capture.onState((payload) => second.push(payload));
    await settle();
    shell.fire("capture://state", { status: "starting" });
    stopFirst();
    await settle();
    shell.fire("capture://state", { status: "idle" });
    // A report the recorder always completes reads with its defaults.
    const report = (status: string) => ({ status, degraded: false, elapsedMs: 0 });
    expect(first).toEqual([report("starting")]);
    expect(second).toEqual([report("starting"), report("idle")]);
  });

  it("asks for the freeze view only once its update listener is confirmed", async () => {
    const shell = new FakeShell();
    const mascot = open("mascot", shell).platform;
    const freeze = open("freeze", shell).platform;
    const asked = vi.fn();
    mascot.freeze.onAsked(asked);
    await settle();
    const release = shell.hold("event.listen");
    freeze.freeze.onUpdate(() => undefined);
    await settle();
    expect(asked).not.toHaveBeenCalled();
    release();
    await settle();
    expect(asked).toHaveBeenCalledOnce();
  });

  it("hands an injected freeze view over once, unless unsubscribed in the same tick", async () => {
    const host = { __TV_FREEZE__: { name: "Ada" } } as unknown as Window;
    const { platform } = open("freeze", new FakeShell(), host);
    const kept: unknown[] = [];
    platform.freeze.onView((view) => kept.push(view));
    const dropped: unknown[] = [];
    platform.freeze.onView((view) => dropped.push(view))();
    await settle();
    expect(kept).toEqual([{ name: "Ada" }]);
    expect(dropped).toEqual([]);
  });
});

describe("commands", () => {
  it("sends the argument keys the native side reads", async () => {
    const { shell, platform } = open();
    await platform.capture.cardDismissed(1200, "name");
    await platform.capture.catchUp(5);
    await platform.mascot.show("notch");
    await platform.mascot.fitPanel(320);
    await platform.mainWindow.fullBleed(true);
    expect(shell.calls.filter((call) => !call.cmd.startsWith("event.")).map(({ cmd, args }) => [cmd, args])).toEqual([
      ["card_dismissed", { atMs: 1200, trigger: "name" }],
      ["catch_up", { windowMin: 5 }],
      ["mascot_show", { anchor: "notch", spot: null }],
      ["panel_fit", { body: 320, big: false }],
      ["main_full_bleed", { on: true }],
    ]);
  });

  it("rejects with the native error text", async () => {
    const { shell, platform } = open();
    shell.fail("capture_start", "already recording");
    await expect(platform.capture.stop()).resolves.toBeNull();
    await expect(platform.capture.start({} as never)).rejects.toThrow(/^already recording$/);
  });

  it.each([
    ["microphones that fail", "microphones", () => Promise.reject(new Error("no audio")), (p: ReturnType<typeof open>["platform"]) => p.capture.microphones(), []],
    ["microphones that are no list", "microphones", () => ({ name: "x" }), (p: ReturnType<typeof open>["platform"]) => p.capture.microphones(), []],
    ["a login item that fails", "login_item_get", () => Promise.reject(new Error("x")), (p: ReturnType<typeof open>["platform"]) => p.loginItem.enabled(), false],
    ["a login item answered with text", "login_item_get", () => "true", (p: ReturnType<typeof open>["platform"]) => p.loginItem.enabled(), false],
    ["a login item that is on", "login_item_get", () => true, (p: ReturnType<typeof open>["platform"]) => p.loginItem.enabled(), true],
    ["a missing keychain item", "secure_get", () => null, (p: ReturnType<typeof open>["platform"]) => p.secureStore.get("tv.x"), null],
  ])("turns %s into a value", async (_case, cmd, answer, call, value) => {
    const { shell, platform } = open();
    shell.answer(cmd, answer);
    await expect(call(platform)).resolves.toEqual(value);
  });

  it.each([
    ["https://example.org/a", true],
    ["HTTP://EXAMPLE.ORG", true],
    ["x-apple.systempreferences:com.apple.preference.security?Privacy_Microphone", true],
    ["ms-settings:privacy-microphone", true],
    ["file:///etc/passwd", false],
    ["mailto:a@b.c", false],
    ["x-apple.systempreferences:com.apple.preference.security?Privacy_Camera", false],
  ])("opens %s only when it is a web link (%s)", async (url, opens) => {
    const { shell, platform } = open();
    const opened = platform.links.open(url);
    if (opens) await expect(opened).resolves.toBeUndefined();
    else await expect(opened).rejects.toThrow("not a web link");
    expect(shell.callsOf("opener.open_url").length).toBe(opens ? 1 : 0);
  });

  it("refuses every sign-in in a window without one, and has no clipboard without a page", async () => {
    const { platform } = open("mascot", new FakeShell(), {} as Window);
    await expect(platform.auth.token()).rejects.toThrow("no sign-in in this window");
    await expect(platform.auth.restore()).resolves.toBeNull();
    await expect(platform.clipboard.writeText("x")).rejects.toThrow("no clipboard");
  });

  it("reads the automatic-recording time as a number or null", async () => {
    const shell = new FakeShell();
    shell.answer("smoke_record_seconds", 12);
    await expect(smokeRecordSeconds(shell.ipc("main"))).resolves.toBe(12);
    shell.fail("smoke_record_seconds", "x");
    await expect(smokeRecordSeconds(shell.ipc("main"))).resolves.toBeNull();
  });

  it("refuses a message with the wrong launch key", async () => {
    const shell = new FakeShell();
    const post = shell.attach("main", () => undefined);
    await expect(post({ cmd: "main_show", args: {}, key: "guess" })).rejects.toThrow("wrong launch key");
  });
});
