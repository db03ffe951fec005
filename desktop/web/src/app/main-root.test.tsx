// @vitest-environment jsdom
import { act } from "react";
import { describe, expect, it } from "vitest";
import { ApiClient } from "@tarvik/api/client";
import { serviceAddresses } from "../config";
import { ManualClock } from "../shared/logic/manual-clock";
import { buildPlatform } from "../platform/bridge";
import { FakeShell } from "../platform/fake-shell";
import { developmentIdentity } from "../platform/sign-in";
import { ServiceStatus } from "../shared/logic/service-status";
import { MainRoot } from "./main-root";
import { rootPerTest, stubLayoutApis } from "../shared/logic/test-root";

const view = rootPerTest();
// A recording lecture brings the live page, which scrolls and watches its size.
stubLayoutApis();

const BASE = "http://127.0.0.1:8787";
const settle = () => act(() => new Promise((resolve) => setTimeout(resolve, 20)));

// The service as a fetch: every path answers from `answers`, or never when `silent`.
function service(silent: boolean) {
  const answers: Record<string, unknown> = {
    "/v1/me/name": { name: { first: "Ada", nickname: null, last: null, variants: ["Ada"] } },
    "/v1/account/terms": { current: "2026-10-12", agreed: { version: "2026-10-12", accepted_at: "2026-10-12T08:00:00Z", age_at_least: 18 } },
    "/v1/classes": { classes: [] },
    "/v1/home": { followups: [], followups_has_more: false, latest: null, latest_by_class: [] },
  };
  return async (input: string | URL | Request) => {
    if (silent) return new Promise<Response>(() => undefined);
    const path = new URL(String(input)).pathname;
    return path in answers ? Response.json(answers[path]) : new Response(null, { status: 404 });
  };
}

function mount(silent: boolean) {
  const shell = new FakeShell();
  const clock = new ManualClock(Date.parse("2026-10-07T12:00:00Z"));
  const platform = buildPlatform({ ipc: shell.ipc("main"), authFactory: () => developmentIdentity(), clock, host: window });
  const watch = new ServiceStatus();
  const api = new ApiClient({ baseUrl: BASE, getToken: () => platform.auth.token(), fetch: service(silent) as typeof fetch, watch });
  act(() => view.root.render(<MainRoot platform={platform} api={api} clock={clock} service={watch} {...serviceAddresses(BASE)} />));
  return { shell, clock, watch };
}

describe("the main window's frame", () => {
  it("shows the window after 1500 ms when the service never answers, and only once", async () => {
    const { shell, clock } = mount(true);
    await settle();
    expect(shell.callsOf("main_show")).toHaveLength(0);
    act(() => clock.advance(1499));
    await settle();
    expect(shell.callsOf("main_show")).toHaveLength(0);
    act(() => clock.advance(1));
    act(() => clock.advance(5000));
    await settle();
    expect(shell.callsOf("main_show")).toHaveLength(1);
    expect(shell.callsOf("main_full_bleed").map((call) => call.args.on)).toEqual([true]);
  });

  it("shows it as soon as the student's state is known, then lets the frame go", async () => {
    const { shell, clock } = mount(false);
    await settle();
    await settle();
    expect(shell.callsOf("main_show")).toHaveLength(1);
    act(() => clock.advance(2000));
    await settle();
    expect(shell.callsOf("main_show")).toHaveLength(1);
    expect(shell.callsOf("main_full_bleed").map((call) => call.args.on)).toEqual([true, false]);
    // No classes and none could be made: the add form greets the student by name.
    expect(view.host.textContent).toMatch(/Good (morning|afternoon|evening), Ada/);
  });
});

describe("a sign-in the service refused", () => {
  it("waits for a recording lecture to end, then asks the student to sign in again", async () => {
    const { shell, clock, watch } = mount(false);
    await settle();
    await settle();
    act(() => shell.fire("capture://state", { status: "recording" }, "main"));
    await settle();
    act(() => watch.signInLost());
    act(() => clock.advance(2000));
    await settle();
    expect(view.host.textContent).not.toContain("Your sign-in has expired.");
    act(() => shell.fire("capture://state", { status: "idle" }, "main"));
    await settle();
    act(() => clock.advance(2000));
    await settle();
    expect(view.host.textContent).toContain("Your sign-in has expired.");
  });
});
