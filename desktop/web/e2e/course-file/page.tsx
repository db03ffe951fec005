// Test page: the course-file drop of a class against the development server, built the way the pages are.
import { useState } from "react";
import { createRoot } from "react-dom/client";
import { ApiClient } from "@tarvik/api/client";
import { CourseFileDrop } from "../../src/files/course-file-drop";
import "../../src/styles/app.css";

const base = new URLSearchParams(location.search).get("api") ?? "";
const api = new ApiClient({ baseUrl: base, getToken: async () => "dev:phase-0-student" });

function Page() {
  const [added, setAdded] = useState<string | null>(null);
  return (
    <main className="p-6">
      <CourseFileDrop api={api} classId={new URLSearchParams(location.search).get("class") ?? ""} onAdded={(outcome) => setAdded(`${outcome.title}: ${outcome.pages} pages (${outcome.kind})`)} />
      {added && <p data-testid="added">{added}</p>}
    </main>
  );
}

createRoot(document.getElementById("root")!).render(<Page />);
