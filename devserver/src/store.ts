import { randomBytes, randomUUID } from "node:crypto";
import { existsSync, readFileSync, renameSync, writeFileSync } from "node:fs";
import type { HeardLecture } from "./lecture/heard.ts";
import { finishLecture, recordHeard } from "./lecture/record.ts";
import { seedData, type DevData, type StoredLecture } from "./seed.ts";

// The development server's data: in memory, or kept in a JSON file when one is named (read at start, written
// after every change).
export class DevStore {
  data: DevData;

  constructor(private readonly file: string | null = null) {
    this.data = file && existsSync(file) ? (JSON.parse(readFileSync(file, "utf8")) as DevData) : seedData();
  }

  saved() {
    if (!this.file) return;
    const temporary = `${this.file}.tmp`;
    writeFileSync(temporary, JSON.stringify(this.data, null, 2));
    renameSync(temporary, this.file);
  }

  newId(prefix: string): string {
    return `${prefix}-${this.data.next_id++}`;
  }

  lecture(id: string): StoredLecture | undefined {
    return this.data.lectures.find((entry) => entry.lecture.id === id);
  }

  // A lecture opened by startLecture, for the session stand-in: its entry when the token matches.
  liveSession(lecture_id: string, session_token: string): StoredLecture | undefined {
    const entry = this.lecture(lecture_id);
    return entry && entry.lecture.status === "live" && entry.session_token === session_token ? entry : undefined;
  }

  // What the session told the student of a live lecture so far, so questions are answered from it.
  heard(lecture_id: string, heard: HeardLecture) {
    const entry = this.lecture(lecture_id);
    if (!entry || entry.lecture.status !== "live") return;
    recordHeard(entry, heard, this.classDecks(entry));
    this.saved();
  }

  endLecture(lecture_id: string, duration_ms: number, heard: HeardLecture) {
    const entry = this.lecture(lecture_id);
    if (!entry || entry.lecture.status !== "live") return;
    entry.lecture.status = "ended";
    finishLecture(entry, heard, duration_ms, this.classDecks(entry));
    entry.session_token = null;
    this.saved();
  }

  private classDecks(entry: StoredLecture) {
    return (this.data.decks[entry.lecture.class_id] ??= []);
  }
}

export const newToken = () => randomBytes(24).toString("base64url");
export const newUuid = () => randomUUID();
