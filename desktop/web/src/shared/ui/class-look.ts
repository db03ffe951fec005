import { CLASS_COLORS, CLASS_SYMBOLS, type ClassColor, type ClassSymbol } from "@tarvik/api/records";

const COLOR_LABELS: Record<ClassColor, string> = {
  blue: "Blue",
  violet: "Violet",
  rose: "Rose",
  orange: "Orange",
  red: "Red",
  amber: "Amber",
  green: "Green",
  teal: "Teal",
};

// Written out in full so the style sheet's build sees every class name.
export const CLASS_COLOR_TEXT: Record<ClassColor, string> = {
  blue: "text-class-blue",
  violet: "text-class-violet",
  rose: "text-class-rose",
  orange: "text-class-orange",
  red: "text-class-red",
  amber: "text-class-amber",
  green: "text-class-green",
  teal: "text-class-teal",
};

const SYMBOL_LABELS: Record<ClassSymbol, string> = {
  math: "Math",
  psychology: "Psychology",
  chemistry: "Chemistry",
  biology: "Biology",
  physics: "Physics",
  history: "History",
  literature: "Literature",
  economics: "Economics",
  code: "Code",
  languages: "Languages",
  art: "Art",
  music: "Music",
};

export const CLASS_COLOR_CHOICES = CLASS_COLORS.map((id) => ({ id, label: COLOR_LABELS[id] }));
export const CLASS_SYMBOL_CHOICES = CLASS_SYMBOLS.map((id) => ({ id, label: SYMBOL_LABELS[id] }));
