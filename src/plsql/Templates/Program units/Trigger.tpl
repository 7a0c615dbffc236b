create or replace trigger [Name]
  [Fires] [Event] on [Table or view]
  [For each row]
declare
  -- Local declarations
begin
  [mouse position]null;
end [Name];
