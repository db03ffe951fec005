// What the session stand-in told the student about one lecture, kept as the service keeps it: the transcript as
// segments (from the final tokens it sent), the roster's roles, the cards, the slides and each slide mark, each
// with its time on the lecture's timeline. The lecture record is written from it.
import type { Deck, LectureCard, TranscriptSegment } from "@tarvik/api/records";

export interface SlideMark {
  deck_id: string;
  n: number;
  title: string | null;
  at_ms: number;
}

type Role = TranscriptSegment["role"];

interface Token {
  text: string;
  start_ms: number;
  end_ms: number;
  speaker?: string | null;
  is_final: boolean;
  segment_id?: string | null;
  role?: Role | null;
  name?: string | null;
}

type Sent = Record<string, unknown> & { type?: unknown };

export class HeardLecture {
  readonly segments: TranscriptSegment[] = [];
  readonly cards: LectureCard[] = [];
  readonly marks: SlideMark[] = [];
  decks: Deck[] = [];
  decksPickedBy: "guess" | "heard" | "student" | null = null;
  private readonly roster = new Map<string, { role: Role; name: string | null }>();

  // One message the stand-in sent, at this time of the lecture (the audio it had received by then).
  add(message: unknown, atMs: number): void {
    const sent = (typeof message === "object" && message !== null ? message : {}) as Sent;
    switch (sent.type) {
      case "tokens":
        for (const token of (sent.tokens as Token[] | undefined) ?? []) if (token.is_final) this.addToken(token);
        return;
      case "roster":
        for (const [speaker, entry] of Object.entries((sent.roster ?? {}) as Record<string, { role: Role; name: string | null }>)) {
          this.roster.set(speaker, entry);
          for (const segment of this.segments.filter((s) => s.speaker === speaker && s.role !== "video")) {
            segment.role = entry.role;
            segment.student_name = entry.role === "student" ? entry.name : null;
          }
        }
        return;
      case "card": {
        const at = Number(sent.at_ms);
        if (this.cards.some((card) => card.at_ms === at && card.trigger === sent.trigger)) return;  // an upgrade of a shown card
        const fragments = (sent.fragments as { text: string; anchor_ms: number }[] | undefined) ?? [];
        const answer = typeof sent.answer === "string" ? [{ text: sent.answer, anchor_ms: at }] : [];
        this.cards.push({
          id: `card-${this.cards.length + 1}`,
          trigger: sent.trigger as LectureCard["trigger"],
          at_ms: at,
          concept: String(sent.concept ?? ""),
          context: String(sent.context ?? ""),
          substance: [...fragments.map(({ text, anchor_ms }) => ({ text, anchor_ms })), ...answer],
        });
        return;
      }
      case "slides":
        this.decks = (sent.decks as Deck[] | undefined) ?? [];
        this.decksPickedBy = (sent.picked_by as typeof this.decksPickedBy) ?? null;
        return;
      case "slide_now": {
        const newest = this.marks.at(-1);
        if (newest && newest.deck_id === sent.deck_id && newest.n === sent.n) return;
        this.marks.push({ deck_id: String(sent.deck_id), n: Number(sent.n), title: (sent.title as string | null) ?? null, at_ms: atMs });
        return;
      }
    }
  }

  private addToken(token: Token): void {
    const text = token.text.trim();
    if (text === "") return;
    const key = token.segment_id ?? null;
    const last = this.segments.at(-1);
    // A token joins its segment; tokens without one join the last such segment while its speaker goes on within 2 s.
    const joined = key !== null
      ? this.segments.findLast((segment) => segment.id === key)
      : last?.id.startsWith("seg-at-") && last.speaker === (token.speaker ?? null) && token.start_ms - last.end_ms < 2000 ? last : undefined;
    if (joined) {
      joined.text = `${joined.text} ${text}`;
      joined.end_ms = Math.max(joined.end_ms, token.end_ms);
      return;
    }
    const known = token.speaker ? this.roster.get(token.speaker) : undefined;
    const role = token.role ?? known?.role ?? "unknown";
    this.segments.push({
      id: key ?? `seg-at-${token.start_ms}`,
      seq: this.segments.length,
      start_ms: token.start_ms,
      end_ms: token.end_ms,
      speaker: token.speaker ?? null,
      role,
      student_name: role === "student" ? (token.name ?? known?.name ?? null) : null,
      text,
      is_final: true,
    });
  }
}
