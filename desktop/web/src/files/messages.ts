// Why a course file was not added, and what the student reads about it.

export type DropProblem = "not_supported" | "too_big" | "no_text" | "locked" | "full" | "no_class" | "offline" | "failed";

const PROBLEM_TEXT: Record<DropProblem, string> = {
  not_supported: "Only PDF, PowerPoint (.pptx) and Word (.docx) files",
  too_big: "Too big to read (over 40 MB)",
  no_text: "No words in it (a scan?)",
  locked: "It has a password",
  full: "Your files are at the most Tarvik keeps",
  no_class: "That class is gone",
  offline: "Couldn't reach Tarvik. Try again.",
  failed: "Couldn't add it. Try again.",
};

export function dropProblemText(reason: DropProblem): string {
  return PROBLEM_TEXT[reason];
}
