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

// Where a student drops or chooses a course file for a class: one file at a time, a note while it is read, and
// the reason when it was not added.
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

  return (
    <div
      onDragOver={onDragOver}
      onDragLeave={() => setOver(false)}
      onDrop={onDrop}
      data-over={over || undefined}
      className="flex flex-col items-center gap-2 rounded-2xl border border-dashed border-stone-300 bg-white px-5 py-6 text-center transition-colors data-[over]:border-sky-500 data-[over]:bg-sky-50"
    >
      <p className="text-sm text-stone-600">Drop slides, a PDF or a Word file here</p>
      <button
        type="button"
        onClick={() => chooser.current?.click()}
        disabled={note !== null && "reading" in note}
        className="h-9 rounded-lg border border-stone-300 bg-white px-3 text-sm font-medium text-stone-800 hover:bg-stone-50 disabled:text-stone-400"
      >
        Choose a file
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
        {note !== null && ("reading" in note ? `Reading ${note.reading}…` : note.problem)}
      </p>
    </div>
  );
}
