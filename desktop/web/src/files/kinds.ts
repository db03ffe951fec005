// What kind of course file a dropped or chosen file is, from the type the platform reports and its name.

export type FileKind = "pdf" | "slides" | "document";

const KIND_BY_TYPE: Record<string, FileKind> = {
  "application/pdf": "pdf",
  "application/vnd.openxmlformats-officedocument.presentationml.presentation": "slides",
  "application/vnd.openxmlformats-officedocument.presentationml.slideshow": "slides",
  "application/vnd.openxmlformats-officedocument.wordprocessingml.document": "document",
};

const KIND_BY_EXTENSION: Record<string, FileKind> = { pdf: "pdf", pptx: "slides", ppsx: "slides", docx: "document" };

// The file chooser's accepted types.
export const DROP_ACCEPT = [".pdf", ".pptx", ".ppsx", ".docx", ...Object.keys(KIND_BY_TYPE)].join(",");

export function kindOf(type: string, name: string): FileKind | null {
  const mime = (type.split(";")[0] ?? "").trim().toLowerCase();
  if (mime !== "" && mime !== "application/octet-stream") return KIND_BY_TYPE[mime] ?? null;
  const extension = /\.([A-Za-z0-9]{2,5})\s*$/.exec(name)?.[1]?.toLowerCase();
  return extension === undefined ? null : (KIND_BY_EXTENSION[extension] ?? null);
}

export function canRead(file: { type: string; name: string }): boolean {
  return kindOf(file.type, file.name) !== null;
}
