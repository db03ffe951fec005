import { describe, expect, it } from "vitest";
import { FakeShell } from "../platform/fake-shell";
import { buildPlatform } from "../platform/bridge";
import { SHELL_COMMANDS } from "../platform/ipc";
import type { ConnectedApp } from "@tarvik/api/records";
import { notes } from "../review/fixtures";
import { appIdOfName, connectors } from "./apps";
import { PASTE_CUT_NOTE, PASTE_MAX_CHARS, pasteText } from "./lecture-text";
import { buildRequest, LANDING_QUESTION, YourAiModel } from "./your-ai-model";

const MCP = "http://127.0.0.1:8787/mcp";
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));
const app = (name: string): ConnectedApp => ({ client_id: name.replace(/\W/g, ""), name, uri: null, logo_uri: null, granted_at: "2026-12-01T10:00:00Z" });

// The model on the real bridge over the fake shell, so the call log shows exactly what was opened and copied.
async function build(settings: Record<string, unknown>, connected: string[], copyFails = false) {
  const shell = new FakeShell();
  shell.secureItems.set("tv.device-settings", JSON.stringify(settings));
  const copied: string[] = [];
  const host = {
    navigator: {
      clipboard: { writeText: async (text: string) => (copyFails ? Promise.reject(new Error("denied")) : void copied.push(text)) },
    },
  } as unknown as Window;
  const platform = buildPlatform({ ipc: shell.ipc("main"), userAgent: "Linux", host });
  const model = new YourAiModel({ api: { listConnectedApps: async () => ({ apps: connected.map(app) }) }, platform, mcpUrl: MCP });
  await model.load();
  const opened = () => shell.callsOf(SHELL_COMMANDS.openUrl).map((call) => call.args.url);
  return { model, shell, copied, opened };
}

const lecture = { className: "Linear algebra", date: "2026-10-03", lectureId: "lec-1", text: "The transcript:\n\n00:00  Hi" };

describe("Your AI", () => {
  it("asks the connected app even when another one is chosen", async () => {
    const { model, opened } = await build({ yourAi: "claude" }, ["ChatGPT"]);
    expect(model.send(buildRequest(LANDING_QUESTION, lecture))).toBe("asked");
    expect(opened()).toEqual([
      "https://chatgpt.com/?q=" +
        encodeURIComponent("Use Tarvik to read my Linear algebra lecture from 2026-10-03 (lecture id lec-1). Help me study this lecture."),
    ]);
  });

  it("pastes to an app that cannot connect, and offers no connecting", async () => {
    const { model, opened, copied } = await build({ yourAi: "gemini" }, []);
    expect(model.offersConnect()).toBe(false);
    expect(model.connect()).toBeNull();
    expect(model.send(buildRequest(LANDING_QUESTION, lecture))).toBe("pasted");
    await settle();
    expect(copied).toEqual(["Help me study this lecture.\n\nMy lecture, recorded with Tarvik, is below.\n\nThe transcript:\n\n00:00  Hi"]);
    expect(opened()).toEqual(["https://gemini.google.com/app"]);
    expect(model.statusNote()).toBe("Lecture copied. Press Ctrl+V in Gemini.");
  });

  it("connects Claude with its connector page filled in", async () => {
    const { model, opened, copied } = await build({ yourAi: "claude" }, []);
    expect(model.connect()).toBe("connecting");
    await settle();
    expect(copied).toEqual([MCP]);
    const address = new URL(opened()[0] as string);
    expect(address.pathname).toBe("/customize/connectors");
    expect(Object.fromEntries(address.searchParams)).toEqual({
      modal: "add-custom-connector",
      connectorName: "Tarvik",
      connectorUrl: MCP,
      mcpName: "Tarvik",
      mcpServerUrl: MCP,
    });
    expect(model.statusNote()).toBe("Finish in Claude, then come back.");
    model.settle();
    expect(model.statusNote()).toBeNull();
  });

  it("remembers the shown app on a first send and clears the note when the copy fails", async () => {
    const { model, shell } = await build({}, [], true);
    model.send(buildRequest(LANDING_QUESTION, lecture));
    await settle();
    expect(model.state).toMatchObject({ app: "chatgpt", copied: null });
    expect(JSON.parse(shell.secureItems.get("tv.device-settings")!)).toMatchObject({ yourAi: "chatgpt" });
  });

  it("counts connected apps by name, ignoring case and spacing", async () => {
    const { model } = await build({}, ["claude", "  CLAUDE ", "Gro k", "Grok", "Notes app"]);
    expect(model.state.connected).toEqual(["claude", "grok"]);
    expect(appIdOfName("chat  gpt")).toBeNull();
    expect(connectors(MCP).map((connector) => connector.app)).toEqual(["claude", "chatgpt", "gemini", "grok"]);
  });
});

describe("the lecture text to paste", () => {
  const line = (n: number) => `${String(n).padStart(5, "0")}  ${"word ".repeat(15)}`;
  const transcript = Array.from({ length: 600 }, (_, n) => line(n)).join("\n");

  it("cuts a long transcript at a line end and says so", () => {
    const text = pasteText(notes(), transcript);
    expect(text.length).toBeLessThanOrEqual(PASTE_MAX_CHARS);
    expect(text.startsWith("The notes, then the transcript:\n\nNotes: Rank and nullity\nHow rank and nullity add up.\n\n1. Span\nSpan in short.")).toBe(true);
    const [kept, note] = text.split("\n\n").slice(-2);
    expect(note).toBe(PASTE_CUT_NOTE);
    expect(kept!.split("\n").at(-1)).toMatch(/^\d{5} {2}(word ){14}word$/);
  });

  it("gives the head alone when the notes leave no room, and never cuts inside a surrogate pair", () => {
    const huge = notes({ summary: "x".repeat(39_990) });
    expect(pasteText(huge, transcript)).toBe(`The notes, then the transcript:\n\nNotes: Rank and nullity\n${"x".repeat(39_990)}\n\n1. Span\nSpan in short.\n\n2. Rank\nRank in short.\n\n3. Nullity\nNullity in short.\n\nTerms\n- Rank: dim col A\n\nCheck yourself\n- What is rank? Answer: The dimension of the column space.`);
    const emoji = "😀".repeat(30_000);
    const cut = pasteText(null, emoji);
    expect(cut.toWellFormed()).toBe(cut);
  });

  it("pastes the transcript alone under its header when there are no notes", () => {
    expect(pasteText(null, "00:00  Hi")).toBe("The transcript:\n\n00:00  Hi");
  });
});
