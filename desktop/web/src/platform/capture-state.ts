import { z } from "zod";
import { schemaReader } from "./page-log";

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

export const readCaptureState = schemaReader(captureStateSchema, "capture state");
