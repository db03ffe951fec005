import { z } from "zod";
import { reportRejection } from "./page-log";

// "capture://state" and the answer of capture_state, as the recorder writes them (capture_state_json): status,
// degraded and elapsedMs always, the other keys when set. lectureId is only in the answer.
export const captureStateSchema = z.object({
  status: z.enum(["starting", "recording", "stopping", "idle", "error"]),
  degraded: z.boolean().default(false),
  elapsedMs: z.number().int().nonnegative().default(0),
  detail: z.string().optional(),
  lost: z.enum(["microphone", "computer_sound"]).optional(),
  closed: z.enum(["replaced", "refused"]).optional(),
  lectureId: z.string().optional(),
});

export type CaptureState = z.infer<typeof captureStateSchema>;
export type CaptureStatus = CaptureState["status"];

// A report that fails the schema is null, and counted in the program's log.
export function readCaptureState(payload: unknown): CaptureState | null {
  const read = captureStateSchema.safeParse(payload);
  if (read.success) return read.data;
  reportRejection("capture state", read.error.issues);
  return null;
}
