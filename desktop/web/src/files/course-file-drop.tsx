import { useRef, useState, type DragEvent } from "react";
import { addCourseFile, canRead, DROP_ACCEPT, dropProblemText, type AddOutcome } from "./course-files";
import type { MaterialService } from "./course-file";

type Note = { reading: string } | { problem: string } | null;

interface CourseFileDropProps {
  api: MaterialService;
  classId: string;
  // A new deck of the class, to pick.
  onAdded(outcome: Extract<AddOutcome, { added: true }>): void;
}

// The deck picker's "Drop a file": a course file dropped on it or chosen through it is added to the class, one
// at a time, with the reading text while it is read and the reason as a note when it was not added.
export function CourseFileDrop({ api, classId, onAdded }: CourseFileDropProps) {
  const [note, setNote] = useState<Note>(null);
  const [over, setOver] = useState(false);
  const busy = useRef(false);
  const chooser = useRef<HTMLInputElement>(null);

  const add = async (file: File | undefined) => {
    if (!file || busy.current) return;
    busy.current = true;
    setNote({ reading: file.name });
    const outcome = await addCourseFile(api, classId, file);
    busy.current = false;
    if (outcome.added) {
      setNote(null);
      onAdded(outcome);
    } else setNote({ problem: dropProblemText(outcome.reason) });
  };
  const onDragOver = (event: DragEvent) => {
    if (!event.dataTransfer.types.includes("Files")) return;
    event.preventDefault();
    event.dataTransfer.dropEffect = "copy";
    setOver(true);
  };
  const onDrop = (event: DragEvent) => {
    event.preventDefault();
    setOver(false);
    const file = event.dataTransfer.files[0];
    if (file && !canRead(file)) setNote({ problem: dropProblemText("not_supported") });
    else void add(file);
  };

  const reading = note !== null && "reading" in note;
  return (
    <div onDragOver={onDragOver} onDragLeave={() => setOver(false)} onDrop={onDrop} className="flex flex-col items-start gap-1.5">
      <button
        type="button"
        title="Drop a PDF, PowerPoint or Word file here, or choose one"
        onClick={() => chooser.current?.click()}
        disabled={reading}
        data-over={over || undefined}
        className="inline-flex h-9 items-center gap-2 rounded-lg border border-dashed border-stone-300 bg-white px-3 text-sm font-medium text-stone-700 transition-colors hover:bg-stone-50 disabled:text-stone-400 data-[over]:border-sky-500 data-[over]:bg-sky-50 data-[over]:text-sky-800"
      >
        {reading ? `Reading ${note.reading}…` : over ? "Drop it here" : "Drop a file"}
      </button>
      <input
        ref={chooser}
        type="file"
        accept={DROP_ACCEPT}
        aria-label="Course file"
        className="hidden"
        onChange={(event) => {
          void add(event.target.files?.[0]);
          event.target.value = "";
        }}
      />
      <p role="status" className="min-h-5 text-sm text-stone-500">
        {note !== null && "problem" in note ? note.problem : ""}
      </p>
    </div>
  );
}
