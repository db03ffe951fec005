import { z } from "zod";
import { cutUtf16, cleanText } from "./clean-text";
import { classSchedule, CLASS_COLORS, CLASS_SYMBOLS, deckId, nameForm, venue } from "./records";
import { className, cleanTrimmed, day, id, ms, timeZone } from "./fields";

// Request bodies. The UI sends them as its screens build them; the service (and the development server) checks
// them with these same forms.

export const classCreation = z.object({ name: className, venue, schedule: classSchedule.nullable().optional() });
export type ClassCreation = z.input<typeof classCreation>;

export const classScheduleChange = z.object({ schedule: classSchedule.nullable() });
export const classVenueChange = z.object({ venue });
export const classModeChange = z.object({ mode: z.enum(["lecture", "discussion"]) });
export const classToneChange = z.object({ tone: z.enum(["natural", "formal", "casual", "simple"]) });
export const classNameChange = z.object({ name: className });
export const classLookChange = z.object({ color: z.enum(CLASS_COLORS), symbol: z.enum(CLASS_SYMBOLS) });
export type ClassScheduleChange = z.input<typeof classScheduleChange>;
export type ClassVenueChange = z.input<typeof classVenueChange>;
export type ClassModeChange = z.input<typeof classModeChange>;
export type ClassToneChange = z.input<typeof classToneChange>;
export type ClassNameChange = z.input<typeof classNameChange>;
export type ClassLookChange = z.input<typeof classLookChange>;

export const lectureStart = z.object({
  class_id: id,
  venue,
  slides: z.array(deckId).max(8).optional(),
  // An invalid zone is dropped rather than failing the start.
  time_zone: timeZone.optional().catch(undefined),
});
export type LectureStart = z.input<typeof lectureStart>;

export const followupChange = z.object({
  completed: z.boolean(),
  text: z.string().transform(cleanText).pipe(z.string().max(4000)),
  anchor_ms: ms.max(2147483647),
});
export type FollowupChange = z.input<typeof followupChange>;

// Only the first 8000 code units of a long history turn travel; never half a surrogate pair.
const HISTORY_CONTENT_MAX_UNITS = 8000;

export const chatRequest = z.object({
  lecture_id: id,
  chat_id: id.pipe(z.string().max(100)),
  mode: z.enum(["fast", "thinking"]).default("fast"),
  search: z.boolean().default(false),
  message: cleanTrimmed(1, 2000),
  history: z
    .array(
      z.object({
        role: z.enum(["student", "assistant"]),
        content: z
          .string()
          .min(1)
          .max(20000)
          .transform((content) => cutUtf16(content, HISTORY_CONTENT_MAX_UNITS)),
      }),
    )
    .max(8),
});
export type ChatRequest = z.input<typeof chatRequest>;

export const deckPickBody = z.object({ deck_ids: z.array(deckId).max(8) });
export type DeckPickBody = z.input<typeof deckPickBody>;

export const nameBody = z.object({
  first: nameForm,
  nickname: nameForm.nullable(),
  last: nameForm.nullable(),
  variants: z.array(nameForm).min(1).max(12),
});
export type NameBody = z.input<typeof nameBody>;

export const preferencesBody = z.object({ sensitivity: z.enum(["off", "name", "name+questions"]) });
export type PreferencesBody = z.input<typeof preferencesBody>;

export const termsAgreement = z.object({ version: day, age_at_least: z.number().int().min(13).max(99) });
export type TermsAgreement = z.input<typeof termsAgreement>;

export const lmsImport = z.object({
  courses: z
    .array(
      z.object({
        lms_id: z.string().min(1).max(64),
        name: className,
        venue: venue.default("room"),
        class_id: id.nullable(),
      }),
    )
    .min(1)
    .max(20),
});
export type LmsImport = z.input<typeof lmsImport>;

const pageText = (max: number) => z.string().transform(cleanText).pipe(z.string().max(max));
const MATERIAL_MAX_CHARS = 240_000;

export const materialUpload = z.object({
  class_id: id,
  title: cleanTrimmed(1, 300),
  kind: z.enum(["slides", "pdf", "document", "page"]),
  url: z
    .string()
    .max(2000)
    .regex(/^https?:\/\/\S+$/i, "an http or https address")
    .nullable(),
  pages: z
    .array(
      z.object({
        n: z.number().int().min(1),
        title: pageText(300).nullable(),
        text: pageText(6000),
        notes: pageText(4000).nullable(),
      }),
    )
    .min(1)
    .max(400)
    .refine((pages) => pages.every((page, i) => i === 0 || page.n > pages[i - 1]!.n), "pages in order, each once")
    .refine(
      (pages) => pages.reduce((sum, page) => sum + page.text.length + (page.notes?.length ?? 0), 0) <= MATERIAL_MAX_CHARS,
      "at most 240000 characters in all",
    ),
});
export type MaterialUpload = z.input<typeof materialUpload>;

export const usageReport = z.object({
  app_version: z
    .string()
    .max(32)
    .regex(/^(dev|\d+\.\d+\.\d+(-[0-9A-Za-z.-]+)?)$/, "a version or dev"),
  os: z.enum(["macos", "windows", "linux"]),
  events: z
    .array(z.looseObject({ event: z.string() }))
    .min(1)
    .max(100),
});
export type UsageReport = z.input<typeof usageReport>;
