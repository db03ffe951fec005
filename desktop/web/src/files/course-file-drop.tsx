import { useRef, useState, type DragEvent } from "react";
import { DROP_ACCEPT } from "./course-files";

// Makes an area take a dropped course file: `over` while files are dragged over it; nothing is taken while a file
// is being read.
export function useFileDrop(onFile: (file: File) => void, busy: boolean) {
  const [over, setOver] = useState(false);
  const handlers = {
    onDragOver(event: DragEvent) {
      if (!event.dataTransfer.types.includes("Files")) return;
      event.preventDefault();
      event.dataTransfer.dropEffect = busy ? "none" : "copy";
      setOver(true);
    },
    onDragLeave(event: DragEvent) {
      if (!(event.relatedTarget instanceof Node && event.currentTarget.contains(event.relatedTarget))) setOver(false);
    },
    onDrop(event: DragEvent) {
      event.preventDefault();
      setOver(false);
      const file = event.dataTransfer.files[0];
      if (file && !busy) onFile(file);
    },
  };
  return { over, handlers };
}

interface CourseFileDropProps {
  // "Reading NAME…" while a file is read, else null.
  reading: string | null;
  // Files are dragged over the area that takes them.
  over: boolean;
  // The file chosen through the file chooser.
  onFile(file: File): void;
}

// The deck picker's "Drop a file": says where a dragged file goes, and opens the file chooser.
export function CourseFileDrop({ reading, over, onFile }: CourseFileDropProps) {
  const chooser = useRef<HTMLInputElement>(null);
  return (
    <>
      <button
        type="button"
        title="Drop a PDF, PowerPoint or Word file here, or choose one"
        onClick={() => chooser.current?.click()}
        disabled={reading !== null}
        data-over={over || undefined}
        className="inline-flex h-8 max-w-full min-w-0 items-center gap-1.5 rounded-lg border border-dashed border-stone-300 bg-white px-2.5 text-[13px] font-medium text-stone-700 transition-colors hover:bg-stone-50 disabled:text-stone-400 data-[over]:border-sky-500 data-[over]:bg-sky-50 data-[over]:text-sky-800"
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
    </>
  );
}
