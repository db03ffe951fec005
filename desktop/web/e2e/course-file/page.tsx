// Test page: the deck picker's course-file drop for a class against the development server, built the way the
// pages are.
import { createRoot } from "react-dom/client";
import { useStore } from "zustand";
import { ApiClient } from "@tarvik/api/client";
import { CourseFileDrop, useFileDrop } from "../../src/files/course-file-drop";
import { SlidesPicker } from "../../src/slides/slides-picker";
import "../../src/styles/app.css";

const query = new URLSearchParams(location.search);
const api = new ApiClient({ baseUrl: query.get("api") ?? "", getToken: async () => "dev:phase-0-student" });
const picker = new SlidesPicker(api);
void picker.load(query.get("class") ?? "");

function Page() {
  const { reading, note, decks, picked, changed } = useStore(picker.store);
  const added = changed ? decks.find((deck) => deck.id === picked.at(-1)) : undefined;
  const drop = useFileDrop((file) => void picker.addFile(file), reading !== null);
  return (
    <main className="flex flex-col items-start gap-2 p-6" {...drop.handlers}>
      <CourseFileDrop reading={reading} over={drop.over} onFile={(file) => void picker.addFile(file)} />
      <p role="status" className="text-sm text-stone-500">
        {note ?? ""}
      </p>
      {added && <p data-testid="added">{`${added.title}: ${added.pages} pages (${added.kind})`}</p>}
    </main>
  );
}

createRoot(document.getElementById("root")!).render(<Page />);
