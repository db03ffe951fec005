import { z } from "zod";
import { cleanText } from "./clean-text";
import { isValidTimeZone } from "./wall-time";

// Field forms shared by the REST records. Lengths count UTF-16 code units, as String.length does.

export const id = z
  .string()
  .min(1)
  .refine((text) => !text.includes("\u0000"), "no NUL in an id");

export const ms = z.number().int().nonnegative();
export const count = z.number().int().nonnegative();
export const positive = z.number().int().min(1);
export const day = z.string().regex(/^\d{4}-\d{2}-\d{2}$/, "a day is YYYY-MM-DD");
export const moment = z.iso.datetime({ offset: true });
export const webUrl = z.url();

export const text = (max?: number) => (max === undefined ? z.string() : z.string().max(max));
export const textRange = (min: number, max: number) => z.string().min(min).max(max);

// Clean text, trimmed, within a length range (names, titles the student typed).
export const cleanTrimmed = (min: number, max: number) =>
  z
    .string()
    .transform(cleanText)
    .pipe(z.string().trim().min(min).max(max));

export const className = cleanTrimmed(1, 80);

export const timeZone = z
  .string()
  .min(1)
  .max(64)
  .refine(isValidTimeZone, "an IANA time zone");

// A key whose value is one of `values`; anything else reads as `fallback`.
export const oneOfOr = <const T extends readonly [string, ...string[]]>(values: T, fallback: T[number]) =>
  z.enum(values).catch(fallback);

// "http://" or "https://" and then non-blank characters, letter case free.
export const webSource = z.object({
  url: z
    .string()
    .max(2000)
    .regex(/^https?:\/\/\S+$/i, "an http or https address"),
  title: z.string().max(300),
  icon: z
    .string()
    .max(16000)
    .regex(/^data:image\/png;base64,[A-Za-z0-9+/]*={0,2}$/, "a PNG data address")
    .optional(),
});
export type WebSource = z.infer<typeof webSource>;
