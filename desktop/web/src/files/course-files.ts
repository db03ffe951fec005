import type { AddOutcome, MaterialService } from "./course-file";

export type { AddOutcome } from "./course-file";
export { canRead, DROP_ACCEPT } from "./kinds";
export { dropProblemText, type DropProblem } from "./messages";

// Adds a course file to a class. The reading code is fetched on the first call; when it cannot be loaded the
// file is not added ("failed").
export async function addCourseFile(api: MaterialService, classId: string, file: File): Promise<AddOutcome> {
  let module: typeof import("./course-file");
  try {
    module = await import("./course-file");
  } catch {
    return { added: false, reason: "failed" };
  }
  return module.addDroppedFile(api, classId, file);
}
