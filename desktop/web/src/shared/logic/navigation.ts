import type { LectureCard } from "@tarvik/api/records";
import type { Legal } from "../../config";

// What the main window can show, and what a screen asks for when it sends the student elsewhere.

export type Screen = "home" | "followups" | "classes" | "class" | "review";
export type SettingsTab = "general" | "tarviks" | "notch" | "school" | "ai-apps" | "account";
export type Layout = "full" | "side" | "mini";

export interface LegalLinks extends Legal {
  // Opens through the platform's link opener; failures are ignored.
  open(url: string): void;
}

// A lecture to open in the review: from home, a class page, a search hit, a to-do, or the lecture just ended.
export interface ReviewRequest {
  lectureId: string;
  title: string | null;
  classId: string | null;
  anchorMs?: number;
  shortcut?: "recap" | "quiz";
  // The live cards of a lecture this window recorded, with `ended` set when it just ended.
  cards: LectureCard[];
  ended: boolean;
}
