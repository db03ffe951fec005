import { z } from "zod";
import { schemaReader } from "../platform/page-log";

// What the native mascot tells its page about the island (desktop/mascot: placement_json and the slide answers).

// The pill's x or y is null while the island has no resting place of its own; only a full spot places it.
const pillSpot = z
  .object({ x: z.number().nullable(), y: z.number().nullable() })
  .nullish()
  .transform((pill) => (pill && pill.x !== null && pill.y !== null ? { x: pill.x, y: pill.y } : null));

export const placementSchema = z.object({
  anchor: z.enum(["notch", "top"]),
  look: z.enum(["notch", "pill"]),
  notch: z.object({ width: z.number(), height: z.number() }),
  pill: pillSpot,
});

// The answer of mascot_slide: where the slide moved the pill.
export const slidPointSchema = z.object({ x: z.number(), y: z.number() });
// The answer of mascot_slide_end: the island's resting place, as fractions of the screen.
export const restSchema = z.object({ at: z.number(), down: z.number() });

// The mascot_placement answer is null until the island is first placed; that is no rejection.
const readPlacementRecord = schemaReader(placementSchema, "mascot placement");
export const readPlacement = (payload: unknown) => (payload === null ? null : readPlacementRecord(payload));
export const readSlidPoint = schemaReader(slidPointSchema, "mascot slide answer");
export const readRest = schemaReader(restSchema, "mascot slide end answer");
