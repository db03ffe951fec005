import { describe, expect, it } from "vitest";
import type { ConnectedApp } from "@tarvik/api/records";
import { connectors } from "../your-ai/apps";
import { appRows } from "./app-rows";

const app = (name: string, granted_at: string): ConnectedApp => ({ client_id: name.replace(/\W/g, ""), name, uri: null, logo_uri: null, granted_at });
const now = new Date("2026-10-12T10:00:00").getTime();

describe("AI app rows", () => {
  it("match connected apps by name, give the facts, and list the rest after the four", () => {
    const { rows, others } = appRows(
      { status: "ready", apps: [app("  claude ", new Date("2026-10-11T09:00:00").toISOString()), app("Notes", "2026-10-01T12:00:00Z")], message: null, copied: null },
      connectors("https://api.example/mcp"),
      now,
    );
    expect(rows.map((row) => [row.connector.name, row.fact])).toEqual([
      ["Claude", "Connected yesterday"],
      ["ChatGPT", "Paid plans"],
      ["Gemini", "Personal account"],
      ["Grok", "Paid plans"],
    ]);
    expect(others.map((entry) => entry.name)).toEqual(["Notes"]);
  });

  it("counts nothing as connected until the list is loaded", () => {
    const { rows, others } = appRows({ status: "unavailable", apps: [app("Claude", "2026-10-11T09:00:00Z")], message: null, copied: null }, connectors("https://x/mcp"), now);
    expect(rows[0]!.fact).toBe("One click");
    expect(others).toEqual([]);
  });
});
