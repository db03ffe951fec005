import { stamp } from "../shared/logic/time-texts";
import { displayMarkdown, plainText, saysNotCovered } from "./answer-shape";
import type { Turn } from "./chat-model";

export interface ShownSource {
  url: string;
  title: string;
  site: string;
  icon: string | undefined;
}

export interface ShownTurn {
  id: string;
  role: Turn["role"];
  text: string;
  markdown: string;
  status: Turn["status"];
  cites: { ms: number; stamp: string }[];
  invented: string[];
  sources: ShownSource[];
  web: boolean;
  offerElsewhere: boolean;
}

// A source's site: the link's host without "www.", lower case.
export function siteOf(url: string): string {
  try {
    return new URL(url).hostname.toLowerCase().replace(/^www\./, "");
  } catch {
    return url;
  }
}

// The letter that stands for a site without an icon: the first of its own name, past language and mobile
// prefixes and before the country's second-level domain ("en.wikipedia.org" W, "bbc.co.uk" B).
export function siteInitial(site: string): string {
  const labels = site.split(".").filter(Boolean);
  if (labels.length > 1) labels.pop();
  if (labels.length > 1 && /^(co|com|ac|edu|gov|org|net)$/.test(labels.at(-1)!)) labels.pop();
  return (labels.at(-1) ?? site).slice(0, 1).toUpperCase();
}

// What the thread draws from its turns.
export function shownTurns(turns: readonly Turn[]): ShownTurn[] {
  return turns.map((turn, index) => {
    const assistant = turn.role === "assistant";
    const text = assistant ? plainText(turn.text) : turn.text;
    const last = index === turns.length - 1;
    return {
      id: turn.id,
      role: turn.role,
      text,
      markdown: assistant ? displayMarkdown(turn.text) : "",
      status: turn.status,
      cites: turn.citationsMs.map((ms) => ({ ms, stamp: stamp(ms) })),
      invented: turn.inventedMs.map(stamp),
      sources: turn.sources.map((source) => ({ url: source.url, title: source.title, site: siteOf(source.url), icon: source.icon })),
      web: turn.web,
      offerElsewhere: last && assistant && turn.status === "done" && !turn.web && saysNotCovered(text),
    };
  });
}
