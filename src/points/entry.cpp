#include "points/entry.hpp"

#include "points/checks.hpp"

namespace points {

void run_utm_entry(textio::Reader& reader, const geodesy::ProjectionConstants& k, Point& p,
                   EntryView& view) {
    for (;;) {
        view.ask(Prompt::zone);
        reader.read_values({p.zone});
        if (p.zone == 999) return;
        if (!zone_accepted(p.zone)) {
            view.reject(Prompt::zone);
            continue;
        }
        view.ask(Prompt::northing);
        reader.read_values({p.northing});
        if (!northing_accepted(p.northing)) {  // back to the zone, not the northing
            view.reject(Prompt::northing);
            continue;
        }
        view.ask(Prompt::easting);
        reader.read_values({p.easting});
        convert_from_utm(k, p);
        view.converted(p);
    }
}

void run_geographic_entry(textio::Reader& reader, const geodesy::ProjectionConstants& k,
                          GeographicForm form, Point& p, EntryView& view) {
    for (;;) {
        if (form == GeographicForm::degrees) {
            view.ask(Prompt::latitude);
            reader.read_values({p.latitude});
            if (p.latitude == 999.0f) return;
            if (!latitude_accepted(p.latitude)) {
                view.reject(Prompt::latitude);
                continue;
            }
            view.ask(Prompt::longitude);
            reader.read_values({p.longitude});
            if (!longitude_accepted(p.longitude)) {
                view.reject(Prompt::longitude);
                continue;
            }
            convert_from_degrees(k, p);
        } else {
            view.ask(Prompt::latitude_minutes);
            reader.read_values({p.latitude_degrees, p.latitude_minutes});
            if (p.latitude_degrees == 999) return;
            if (!whole_latitude_accepted(p.latitude_degrees)) {
                view.reject(Prompt::latitude_minutes);
                continue;
            }
            view.ask(Prompt::longitude_minutes);
            reader.read_values({p.longitude_degrees, p.longitude_minutes});
            if (p.longitude_degrees == 999) return;
            if (!whole_longitude_accepted(p.longitude_degrees)) {
                view.reject(Prompt::longitude_minutes);
                continue;
            }
            convert_from_minutes(k, p);
        }
        view.converted(p);
    }
}

}  // namespace points
