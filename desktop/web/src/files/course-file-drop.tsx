import { useRef, useState, type DragEvent } from "react";
import { DROP_ACCEPT } from "./course-files";

interface CourseFileDropProps {
  // "Reading NAME…" while a file is read, else null.
  reading: string | null;
  // The first file dropped on it or chosen through it.
  onFile(file: File): void;
}

// The deck picker's "Drop a file": a course file dropped on it, or chosen through the file chooser it opens.
export function CourseFileDrop({ reading, onFile }: CourseFileDropProps) {
  const [over, setOver] = useState(false);
  const chooser = useRef<HTMLInputElement>(null);
  const onDragOver = (event: DragEvent) => {
    if (!event.dataTransfer.types.includes("Files")) return;
    event.preventDefault();
    event.dataTransfer.dropEffect = reading === null ? "copy" : "none";
    setOver(true);
  };
  const onDrop = (event: DragEvent) => {
    event.preventDefault();
    setOver(false);
    const file = event.dataTransfer.files[0];
    if (file && reading === null) onFile(file);
  };
  return (
    <div onDragOver={onDragOver} onDragLeave={() => setOver(false)} onDrop={onDrop}>
      <button
        type="button"
        title="Drop a PDF, PowerPoint or Word file here, or choose one"
        onClick={() => chooser.current?.click()}
        disabled={reading !== null}
        data-over={over || undefined}
        className="inline-flex h-8 max-w-full items-center gap-1.5 rounded-lg border border-dashed border-stone-300 bg-white px-2.5 text-[13px] font-medium text-stone-700 transition-colors hover:bg-stone-50 disabled:text-stone-400 data-[over]:border-sky-500 data-[over]:bg-sky-50 data-[over]:text-sky-800"
      >
        <span className="truncate">{reading ?? (over ? "Drop it here" : "Drop a file")}</span>
      </button>
      <input
        ref={chooser}
        type="file"
        accept={DROP_ACCEPT}
        aria-label="Course file"
        className="hidden"
        onChange={(event) => {
          const file = event.target.files?.[0];
          if (file) onFile(file);
          event.target.value = "";
        }}
      />
    </div>
  );
}
